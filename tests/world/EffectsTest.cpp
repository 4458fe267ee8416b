// Graphic effects: packet decoding from the packet layouts, the flight and frame rules, the
// endings and explosions, and the sequence recorder.
#include <cmath>

#include "data/AnimData.h"
#include "net/PacketReader.h"
#include "world/Effects.h"
#include "world/Mobile.h"
#include "WorldTestEnv.h"

namespace worldtest {
namespace {

// Serials for the tests' own objects: kMob is sent as a mobile through addMobile, and kItem as an
// item, so effects that need a mobile can be shown to refuse it.
constexpr uint32_t kMob = 0x00000200;
constexpr uint32_t kItem = 0x40000300;

// Test hooks that keep each message box text and each sound played at a volume of exactly 1.0;
// sounds at any other volume are dropped, so the tests compare only full-volume sounds.
struct EffectHooks : RecordingHooks {
    std::vector<std::string> boxes;
    std::vector<int> sounds;
    void MessageBox(const char* text) override { boxes.push_back(text); }
    void PlaySoundAt(int sound, int, int, int, double volume) override {
        if (volume == 1.0) sounds.push_back(sound);
    }
};

// 0x70 / 0xC0 / 0xC7 laid out field by field.
struct EffectBytes {
    // With these defaults an effect is type 0 from the player's cell to the same cell, so a test
    // sets only the fields it needs.
    uint8_t id = 0x70, type = 0;
    uint32_t source = 0, target = 0;
    uint16_t graphic = 0x36D4;
    uint16_t sx = kPlayerX, sy = kPlayerY;
    uint8_t sz = 0;
    uint16_t tx = kPlayerX, ty = kPlayerY;
    uint8_t tz = 0;
    uint8_t speed = 0, duration = 0, backwards = 0, bounce = 0, fixed = 0, explode = 0;
    uint32_t hue = 0, mode = 0;
    Packet make() const {
        Packet p(id);
        p.u8(type).u32(source).u32(target).u16(graphic).u16(sx).u16(sy).u8(sz).u16(tx).u16(ty).u8(tz);
        p.u8(speed).u8(duration).u8(backwards).u8(bounce).u8(fixed).u8(explode);
        // Packet 0x70 stops after the explode byte; 0xC0 and 0xC7 add hue and render mode.
        if (id != 0x70) p.u32(hue).u32(mode);
        // 0xC7 carries further fields after the mode; no test here checks their values.
        if (id == 0xC7) p.u16(1).u16(2).u16(3).u32(4).u8(5).u8(6).u8(7);
        return p;
    }
};

class EffectsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // Hooks are installed after the base setup so that they are the ones in place for the
        // whole test.
        SetWorldHooks(&effectHooks_);
        // Graphic 100 has four frames by its quality byte; the others none.
        TileImage image;
        // Item 100 lies in group 100 / 32 = 3, at record 100 % 32 = 4 within it, past four leading
        // bytes of the group; byte 5 of that record gets the value 4.
        const size_t at = size_t(TileData::kItemSection) + size_t(100 / 32) * TileData::kItemGroup + 4 +
                          size_t(100 % 32) * TileData::kItemRecord;
        image.bytes[at + 5] = 4;
        TileData::Load(image.bytes.data(), image.bytes.size());
        // Empty animation data, so a graphic animates only by its quality byte unless a test loads
        // a file.
        AnimData::Load(nullptr, 0);
    }
    void TearDown() override {
        // Effects are ended before the world goes, as each may hold a world node in the draw
        // table; reloading empty animation data keeps one test's file from reaching the next.
        Effects::shutdown();
        AnimData::Load(nullptr, 0);
        WorldTest::TearDown();
    }
    // A mobile of body 400 placed by packet 0x78 at the given cell.
    void addMobile(uint32_t serial, int x, int y, int z = 0) { send(mobile(0x78, serial, 400, x, y, z).u32(0)); }
    // Updates until no effect is left or the limit is reached; returns the updates run.
    int runOut(int limit = 2000) {
        int n = 0;
        while (Effects::Count() > 0 && n < limit) {
            Effects::Update();
            ++n;
        }
        return n;
    }
    EffectHooks effectHooks_;
};

// ---- decoding --------------------------------------------------------------------------------

TEST_F(EffectsTest, DecodesTheHuedEffectLayoutWithSignedHeights) {
    // Heights are signed bytes, so the expectations check a negative source height and a target
    // height at the top of the range, 127.
    const std::vector<uint8_t> bytes = {0xC0, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03, 0x36, 0xD4,
                                        0x03, 0xE8, 0x03, 0xE9, 0xFB, 0x03, 0xF2, 0x03, 0xF3, 0x7F, 0x07, 0x0A,
                                        0x01, 0x00, 0x01, 0x01, 0x00, 0x00, 0x04, 0xB0, 0x00, 0x00, 0x00, 0x03};
    CPacketReader r(bytes.data(), bytes.size());
    EffectParams s;
    ASSERT_TRUE(EffectPackets::Decode(r, &s));
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.sourceSerial, 0x200u);
    EXPECT_EQ(s.targetSerial, 0x3u);
    EXPECT_EQ(s.graphic, 0x36D4);
    EXPECT_EQ(s.sourceX, 1000);
    EXPECT_EQ(s.sourceY, 1001);
    EXPECT_EQ(s.sourceZ, -5);
    EXPECT_EQ(s.targetX, 1010);
    EXPECT_EQ(s.targetY, 1011);
    EXPECT_EQ(s.targetZ, 127);
    EXPECT_EQ(s.speed, 7);
    EXPECT_EQ(s.duration, 10);
    EXPECT_TRUE(s.backwards);
    EXPECT_FALSE(s.bounce);
    EXPECT_TRUE(s.fixedDirection);
    EXPECT_TRUE(s.explode);
    EXPECT_TRUE(s.hued);
    EXPECT_EQ(s.hue, 0x4B0u);
    EXPECT_EQ(s.renderMode, 3u);
    // One byte short: nothing is decoded.
    CPacketReader shortReader(bytes.data(), bytes.size() - 1, 1);
    EXPECT_FALSE(EffectPackets::Decode(shortReader, &s));
}

TEST_F(EffectsTest, DecodesTheDragEffectAsAFixedMovingEffectAtSpeedFive) {
    // The decoded graphic is the base plus an offset from the packet, here +2; the decoder itself
    // sets the speed of 5 and a fixed direction and leaves the target serial at 0.
    const std::vector<uint8_t> bytes = {0x23, 0x0E, 0xED, 0x02, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x02,
                                        0x00, 0x03, 0xE8, 0x03, 0xE8, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x03,
                                        0xEC, 0x03, 0xE8, 0x0A};
    CPacketReader r(bytes.data(), bytes.size());
    EffectParams s;
    ASSERT_TRUE(EffectPackets::DecodeDrag(r, &s));
    EXPECT_EQ(s.graphic, 0x0EED + 2);
    EXPECT_EQ(s.sourceSerial, 0x200u);
    EXPECT_EQ(s.sourceZ, -2);
    EXPECT_EQ(s.targetSerial, 0u);
    EXPECT_EQ(s.targetX, 1004);
    EXPECT_EQ(s.targetZ, 10);
    EXPECT_EQ(s.speed, 5);
    EXPECT_TRUE(s.fixedDirection);
    EXPECT_FALSE(s.explode);
    EXPECT_FALSE(s.hued);
}

TEST_F(EffectsTest, ParticleEffectOfGraphicZeroOrOneMakesNothing) {
    EffectBytes e;
    e.id = 0xC7;
    e.type = 2;
    e.duration = 5;
    // Under 0xC7 graphics 0 and 1 make no effect, while graphic 100 with the same fields does.
    for (uint16_t g : {0, 1}) {
        e.graphic = g;
        send(e.make());
    }
    EXPECT_EQ(Effects::Count(), 0);
    e.graphic = 100;
    send(e.make());
    EXPECT_EQ(Effects::Count(), 1);
}

TEST_F(EffectsTest, UnknownTypesAndMobileKindsWithoutAMobileAreIgnored) {
    send(item(kItem, 100, kPlayerX + 1, kPlayerY));
    EffectBytes e;
    // Type 4 is unknown; types 3 and 1 both keep kItem as source, and neither is shown because the
    // source is not a mobile.
    e.type = 4;
    send(e.make());
    e.type = 3;
    e.source = kItem;  // an item is no mobile
    send(e.make());
    e.type = 1;
    send(e.make());
    EXPECT_EQ(Effects::Count(), 0);
}

// ---- moving effects ------------------------------------------------------------------------------

TEST_F(EffectsTest, MovingToALocationTakesItsStepsTurnsAndExplodes) {
    EffectBytes e;
    // Ten cells make 220 px across and 220 down, about 311 px on the diagonal; at 10 px a step
    // that is 31 steps, and count holds one more, 32.
    e.tx = kPlayerX + 10;  // 220 px right and down: 311 px, 31 steps of 10
    e.explode = 1;
    send(e.make());
    ASSERT_EQ(Effects::Count(), 1);
    CEffect* fx = Effects::List()[0];
    EXPECT_EQ(fx->count, 32);
    EXPECT_NEAR(fx->stepX, 220.0 / 31, 1e-9);
    EXPECT_NEAR(fx->stepY, 220.0 / 31, 1e-9);
    // Angles run 256 to a turn, 128 being the half, so 160 is 128 + 32.
    EXPECT_EQ(fx->angle, 160);  // down-right: an eighth of a turn past the half
    ASSERT_NE(fx->world, nullptr);
    EXPECT_TRUE(fx->world->IsEffect());
    const int startX = fx->screenX;
    // After 31 updates the flight is still alive and stands at the target within a pixel; the 32nd
    // update ends it.
    for (int i = 0; i < 31; ++i) Effects::Update();
    ASSERT_EQ(Effects::Count(), 1);
    EXPECT_NEAR(fx->screenX, startX + 220, 1);
    EXPECT_NEAR(fx->world->x, kPlayerX + 10, 1);
    Effects::Update();
    // The flight is over: the explosion stands at the target.
    ASSERT_EQ(Effects::Count(), 1);
    const CEffect* boom = Effects::List()[0];
    EXPECT_TRUE(boom->stationary);
    EXPECT_EQ(boom->currentGraphic, Effects::kLocationExplosion);
    EXPECT_EQ(boom->count, 13);
    EXPECT_EQ(boom->world->x, kPlayerX + 10);
}

TEST_F(EffectsTest, ATargetNearerThanOneStepEndsAtTheFirstUpdate) {
    EffectBytes e;
    // Source and target are the same point, so the step stays 0 and the first update goes straight
    // to the explosion.
    e.tx = kPlayerX;  // the source point itself: no step, no division
    e.explode = 1;
    send(e.make());
    ASSERT_EQ(Effects::Count(), 1);
    EXPECT_EQ(Effects::List()[0]->stepX, 0.0);
    Effects::Update();
    ASSERT_EQ(Effects::Count(), 1);
    EXPECT_EQ(Effects::List()[0]->currentGraphic, Effects::kLocationExplosion);
}

TEST_F(EffectsTest, FixedDirectionShowsOneFrameUnturned) {
    EffectBytes e;
    e.graphic = 100;
    e.tx = kPlayerX + 5;
    e.fixed = 1;
    send(e.make());
    const CEffect* fx = Effects::List()[0];
    // Graphic 100 has four frames, yet with a fixed direction the first and last frame are both
    // 100 and the angle stays 0.
    EXPECT_EQ(fx->angle, 0);
    EXPECT_EQ(fx->lastGraphic, 100);
    EXPECT_EQ(fx->firstGraphic, 100);
}

TEST_F(EffectsTest, MovingToAMobileFollowsItAndExplodesAboveIt) {
    addMobile(kMob, kPlayerX + 8, kPlayerY);
    EffectBytes e;
    e.source = kPlayer;
    e.target = kMob;
    e.speed = 2;  // 10 px per update
    e.explode = 1;
    send(e.make());
    ASSERT_EQ(Effects::Count(), 1);
    Effects::Update();
    Effects::Update();
    // The mobile walks away: the effect turns after it.
    CMobile* m = CObjectManager::FindMobile(kMob);
    // Moving the mobile after two updates makes the effect turn towards the new cell; finishing in
    // under 100 updates with two effects made shows that it reached the mobile and exploded.
    m->Teleport(kPlayerX + 8, kPlayerY - 6, 0, 400, 0, 0, 0);
    const int updates = runOut();
    EXPECT_LT(updates, 100);
    EXPECT_EQ(Effects::MadeCount(), 2);  // the flight and its explosion
}

TEST_F(EffectsTest, AFastEffectCannotFlyPastAMobileForEver) {
    addMobile(kMob, kPlayerX + 20, kPlayerY);
    EffectBytes e;
    e.source = kPlayer;
    e.target = kMob;
    // Each step overshoots the reach, so the effect must end by another rule within ten updates;
    // with explode off nothing is left.
    e.speed = 200;  // steps far longer than the reach of 24 px
    send(e.make());
    EXPECT_LT(runOut(), 10);
    EXPECT_EQ(Effects::Count(), 0);
}

// ---- stationary effects and lightning ----------------------------------------------------------

TEST_F(EffectsTest, FrameDelayComesFromTheSpeed) {
    struct Case {
        uint8_t speed;
        int updatesPerFrame;
    };
    // Speed 10 changes the frame on every update and speed 9 every second one; for speed 12 the
    // frame never changes within 254 updates, which the value 255 marks and the loop reports as 0.
    for (Case c : {Case{10, 1}, Case{9, 2}, Case{12, 255}}) {
        EffectBytes e;
        e.type = 2;
        e.graphic = 100;
        e.speed = c.speed;
        // A duration of 255 keeps the effect alive through the loop; DestroyAll between cases
        // makes List().back() the new effect.
        e.duration = 255;
        send(e.make());
        CEffect* fx = Effects::List().back();
        int firstChange = 0;
        for (int i = 1; i <= 254 && !firstChange; ++i) {
            Effects::Update();
            if (fx->currentGraphic != 100) firstChange = i;
        }
        EXPECT_EQ(firstChange, c.updatesPerFrame == 255 ? 0 : c.updatesPerFrame) << int(c.speed);
        Effects::DestroyAll();
    }
}

TEST_F(EffectsTest, BounceRunsTheQualityRangeUpAndDown) {
    EffectBytes e;
    e.type = 2;
    e.graphic = 100;
    e.speed = 10;
    e.duration = 20;
    e.bounce = 1;
    send(e.make());
    const CEffect* fx = Effects::List()[0];
    std::vector<int> shown{fx->currentGraphic};
    for (int i = 0; i < 7; ++i) {
        Effects::Update();
        shown.push_back(fx->currentGraphic);
    }
    // Four frames, 100 to 103, bouncing: the ends are not shown twice, so 103 is followed at once
    // by 102 and 100 at once by 101.
    EXPECT_EQ(shown, (std::vector<int>{100, 101, 102, 103, 102, 101, 100, 101}));
}

TEST_F(EffectsTest, AnimationDataGivesTheFramesAndTheirTiming) {
    // Two groups of entries; entry 12 is index 4 of group 1, so its bytes start one whole group in
    // plus the header and four entries.
    std::vector<uint8_t> file(size_t(AnimData::kGroupHeader + AnimData::kGroupEntries * AnimData::kEntrySize) * 2, 0);
    // Entry 12 (group 1, index 4): frames +0, +2, +4, 3 frames, interval 2, start phase 1.
    const size_t at = size_t(AnimData::kGroupHeader + AnimData::kGroupEntries * AnimData::kEntrySize) +
                      AnimData::kGroupHeader + 4 * AnimData::kEntrySize;
    file[at + 1] = 2;
    file[at + 2] = 4;
    file[at + 65] = 3;
    file[at + 66] = 2;
    file[at + 67] = 1;
    AnimData::Load(file.data(), file.size());
    EffectBytes e;
    e.type = 2;
    e.graphic = 12;
    e.duration = 50;
    send(e.make());
    const CEffect* fx = Effects::List()[0];
    std::vector<int> shown{fx->currentGraphic};
    for (int i = 0; i < 6; ++i) {
        Effects::Update();
        shown.push_back(fx->currentGraphic);
    }
    // Start phase 1 shows the first frame, 12, for one update; each frame after that shows for two
    // updates, the interval, and after three frames the cycle returns to 12.
    EXPECT_EQ(shown, (std::vector<int>{12, 14, 14, 16, 16, 12, 12}));
}

TEST_F(EffectsTest, LightningShowsGumpArtAtTheMobileForSixUpdates) {
    addMobile(kMob, kPlayerX + 2, kPlayerY);
    EffectBytes e;
    e.type = 1;
    e.source = kMob;
    send(e.make());
    ASSERT_EQ(Effects::Count(), 1);
    const CEffect* fx = Effects::List()[0];
    // Lightning draws gump art, one of 20000 to 20009, at the mobile's cell and lasts exactly six
    // updates.
    EXPECT_TRUE(fx->Image().gumpArt);
    EXPECT_GE(fx->currentGraphic, 20000);
    EXPECT_LE(fx->currentGraphic, 20009);
    EXPECT_EQ(fx->world->x, kPlayerX + 2);
    EXPECT_EQ(runOut(), 6);
}

TEST_F(EffectsTest, AMobilesDestructionEndsWhatItCarriesAndWhatFliesToIt) {
    addMobile(kMob, kPlayerX + 8, kPlayerY);
    EffectBytes carried;
    carried.type = 3;
    carried.source = kMob;
    carried.duration = 100;
    send(carried.make());
    EffectBytes flying;
    flying.target = kMob;
    send(flying.make());
    EffectBytes other;
    other.type = 2;
    other.duration = 100;
    send(other.make());
    // Three effects: one carried by the mobile, one flying to it and one bound to neither; only
    // the first counts as carried.
    EXPECT_EQ(Effects::Count(), 3);
    int carriedSeen = 0;
    Effects::ForEachCarried(kMob, [&](const CEffect&) { ++carriedSeen; });
    EXPECT_EQ(carriedSeen, 1);
    // Deleting the mobile ends the carried effect and the flight towards it; the unbound effect
    // survives that and a further update.
    send(Packet(0x1D).u32(kMob));
    EXPECT_EQ(Effects::Count(), 1);
    Effects::Update();
    EXPECT_EQ(Effects::Count(), 1);
}

TEST_F(EffectsTest, AnEffectIsNeverPickedByTheMouse) {
    EffectBytes e;
    e.type = 2;
    e.sx = kPlayerX + 2;
    e.duration = 50;
    send(e.make());
    const CMissileItem* node = Effects::List()[0]->world;
    ASSERT_NE(node, nullptr);
    // The node is in the draw table, so what keeps the mouse from picking it is the hit test
    // itself, not its absence from the table.
    ASSERT_TRUE(node->inDrawTable);
    const int x = (node->bounds.left + node->bounds.right) / 2, y = (node->bounds.top + node->bounds.bottom) / 2;
    EXPECT_NE(DrawMapThingie::HitTest(x, y, true), node);
    EXPECT_EQ(node->GetTileFlags(), 0x4u);
}

TEST_F(EffectsTest, ScrollingShiftsEveryEffectAndItsTarget) {
    EffectBytes e;
    e.tx = kPlayerX + 10;
    send(e.make());
    CEffect* fx = Effects::List()[0];
    const int x = fx->screenX, tx = fx->targetPointX;
    // A shift moves the screen position and the target point by the same amount, and the exact
    // position is set again from the whole-pixel one.
    Effects::Shift(-5, 7);
    EXPECT_EQ(fx->screenX, x - 5);
    EXPECT_EQ(fx->targetPointX, tx - 5);
    EXPECT_EQ(fx->exactY, double(fx->screenY));
}

TEST_F(EffectsTest, RotationTablesAndTurnedBounds) {
    // Sine and cosine are fixed point with 65536 as one, over 256 angle units a turn: 64 is a
    // quarter turn, 128 a half.
    EXPECT_EQ(Effects::Cos16(0), 65536);
    EXPECT_EQ(Effects::Sin16(0), 0);
    EXPECT_EQ(Effects::Sin16(64), 65536);
    EXPECT_EQ(Effects::Cos16(128), -65536);
    // A box of 40 by 10 at (10, 20) has its centre at (30, 25); a quarter turn keeps that centre
    // and swaps width and height within rounding.
    const ScreenRect flat = Effects::DrawnBox(10, 20, 40, 10, 0);
    EXPECT_EQ(flat.right - flat.left, 40);
    // A quarter turn stands the image up about its centre (30, 25).
    const ScreenRect up = Effects::DrawnBox(10, 20, 40, 10, 64);
    EXPECT_NEAR((up.left + up.right) / 2.0, 30, 1);
    EXPECT_NEAR(up.bottom - up.top, 40, 3);
    EXPECT_NEAR(up.right - up.left, 10, 3);
}

// ---- sequences -----------------------------------------------------------------------------------

TEST_F(EffectsTest, SequenceCommandsOutOfOrderShowTheirMessages) {
    // A value of 0 starts recording and any other ends it, so 1 with no recording and a second 0
    // each show a message.
    send(Packet(0x7B).u8(1));
    send(Packet(0x7B).u8(0));
    send(Packet(0x7B).u8(0));
    EXPECT_EQ(effectHooks_.boxes, (std::vector<std::string>{"not sequencing!", "already sequencing!"}));
    // An empty recording is dropped at once.
    send(Packet(0x7B).u8(3));
    EXPECT_FALSE(Effects::Recording());
    EXPECT_FALSE(Effects::Playing());
}

TEST_F(EffectsTest, ARecordedPairRepeatedTwicePlaysOneEffectAtATime) {
    send(Packet(0x7B).u8(0));
    EffectBytes a;
    a.type = 2;
    a.graphic = 100;
    a.speed = 10;
    a.duration = 3;
    EffectBytes b = a;
    b.graphic = 200;
    b.sx = kPlayerX + 1;
    send(a.make());
    send(b.make());
    // While recording, the sound is taken into the recording, which the call reports by returning
    // true, and the action packet is recorded instead of changing the player.
    EXPECT_TRUE(Effects::RecordSound(40, kPlayerX, kPlayerY, 0));
    send(Packet(0x6E).u32(kPlayer).u16(5).u16(1).u16(0).u8(0).u8(0).u8(0));
    EXPECT_EQ(Effects::Count(), 0);  // recorded, not shown
    EXPECT_TRUE(effectHooks_.sounds.empty());
    EXPECT_EQ(CObjectManager::player->action, -1);
    EXPECT_EQ(Effects::RecordedItems(), 4);
    // Ending with 2 plays the four items twice; the loop checks that no more than one effect is
    // ever shown.
    send(Packet(0x7B).u8(2));
    std::vector<int> order;
    int made = 0;
    for (int i = 0; i < 100 && Effects::Playing(); ++i) {
        EXPECT_LE(Effects::Count(), 1);
        if (Effects::MadeCount() > made) {
            made = Effects::MadeCount();
            order.push_back(Effects::List().back()->firstGraphic);
        }
        Effects::Update();
        // Ends the played action at once, as a finished animation would.
        if (CObjectManager::player->action >= 0) CObjectManager::player->action = -1;  // the animation ends
    }
    EXPECT_FALSE(Effects::Playing());
    EXPECT_EQ(order, (std::vector<int>{100, 200, 100, 200}));
    EXPECT_EQ(effectHooks_.sounds, (std::vector<int>{40, 40}));
}

TEST_F(EffectsTest, ItemsOfMobilesThatAreGoneAreSkipped) {
    addMobile(kMob, kPlayerX + 3, kPlayerY);
    send(Packet(0x7B).u8(0));
    EffectBytes onMobile;
    onMobile.type = 3;
    onMobile.source = kMob;
    onMobile.duration = 2;
    send(onMobile.make());
    EffectBytes still;
    still.type = 2;
    still.duration = 2;
    send(still.make());
    // The mobile is deleted before playback, so the item it carried is skipped and only the
    // unbound effect is made.
    send(Packet(0x1D).u32(kMob));
    send(Packet(0x7B).u8(1));
    EXPECT_EQ(Effects::MadeCount(), 1);  // the first item skipped, the second shown
    EXPECT_FALSE(Effects::List()[0]->carried);
    runOut();
    // One update more after the last effect has run out lets the sequence finish.
    Effects::Update();
    EXPECT_FALSE(Effects::Playing());
}

TEST_F(EffectsTest, RecordingsAreCappedAndPlayWithoutRecursion) {
    send(Packet(0x7B).u8(0));
    // Sounds only: a whole recording plays within one call, however long.
    for (int i = 0; i < 300; ++i) Effects::RecordSound(7, 0, 0, 0);
    EXPECT_EQ(Effects::RecordedItems(), Effects::kSequenceItemCap);
    send(Packet(0x7B).u8(255));
    EXPECT_EQ(int(effectHooks_.sounds.size()), 255 * Effects::kSequenceItemCap);
    EXPECT_FALSE(Effects::Playing());
}

TEST_F(EffectsTest, PlacingTheViewStopsASequenceWithItsEffects) {
    send(Packet(0x7B).u8(0));
    EffectBytes a;
    a.type = 2;
    a.duration = 50;
    send(a.make());
    send(a.make());
    // Two items played five times show only the first effect at the start; DestroyAll ends the
    // sequence as well, so later updates make nothing more.
    send(Packet(0x7B).u8(5));
    ASSERT_EQ(Effects::Count(), 1);
    Effects::DestroyAll();
    EXPECT_EQ(Effects::Count(), 0);
    EXPECT_FALSE(Effects::Playing());
    for (int i = 0; i < 5; ++i) Effects::Update();
    EXPECT_EQ(Effects::Count(), 0);
}

}  // namespace
}  // namespace worldtest
