// The per-tick animation of mobiles: an action from the server plays its frames at its delay,
// repeats when asked and ends, after which the walking cycle counts on from its first frame;
// a change of the frame shown repaints the mobile.
#include "WorldTestEnv.h"

namespace {

using namespace worldtest;

constexpr uint32_t kMob = 0x00000300;

class AnimationTest : public WorldTest {
protected:
    CMobile* walker() {
        send(mobile(0x78, kMob, 400, kPlayerX + 1, kPlayerY).u32(0));
        send(mobile(0x77, kMob, 400, kPlayerX + 2, kPlayerY, 0, 2));
        CMobile* m = CObjectManager::FindMobile(kMob);
        EXPECT_NE(m, nullptr);
        return m;
    }
    // What a tick leaves to be drawn: the action (-1 none) and its frame, or the cycle's
    // counter.
    static std::pair<int, int> shown(const CMobile& m) {
        return {m.action, m.action >= 0 ? m.ActionFrame() : m.frameCounter};
    }
};

TEST_F(AnimationTest, WalkingCountsItsCycleOnEveryTick) {
    CMobile* m = walker();
    ASSERT_NE(m, nullptr);
    CObjectManager::UpdateMovement();
    ASSERT_EQ(m->standing, 0);
    const int first = m->frameCounter;
    for (int tick = 1; tick <= 5; ++tick) {
        CObjectManager::UpdateMovement();
        EXPECT_EQ(m->frameCounter, first + tick);
    }
}

TEST_F(AnimationTest, AnActionPlaysAtItsDelayRepeatsThenWalkingResumesItsCycle) {
    struct Case {
        const char* name;
        int frames, repeats, reverse, repeat, delay;
        std::vector<std::pair<int, int>> ticks;  // (action, frame) after each tick
    } cases[] = {
        {"once, no delay", 3, 5, 0, 0, 0, {{9, 1}, {9, 2}, {-1, 0}, {-1, 1}, {-1, 2}}},
        {"reversed, a delay of one tick, one repetition", 3, 1, 1, 1, 1,
         {{9, 2}, {9, 1}, {9, 1}, {9, 0}, {9, 0}, {9, 2}, {9, 2}, {9, 1}, {9, 1}, {9, 0}, {9, 0}, {-1, 0}, {-1, 1},
          {-1, 2}}},
        {"no frames count as one", 0, 0, 0, 0, 0, {{-1, 0}, {-1, 1}}},
    };
    CMobile* m = walker();
    ASSERT_NE(m, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        send(Packet(0x6E).u32(kMob).u16(9).u16(uint16_t(c.frames)).u16(uint16_t(c.repeats)).u8(uint8_t(c.reverse))
                 .u8(uint8_t(c.repeat)).u8(uint8_t(c.delay)));
        std::vector<std::pair<int, int>> seen;
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            CObjectManager::UpdateMovement();
            seen.push_back(shown(*m));
        }
        EXPECT_EQ(seen, c.ticks);
    }
}

TEST_F(AnimationTest, AChangeOfTheFrameShownRepaintsTheMobile) {
    CMobile* m = walker();
    ASSERT_NE(m, nullptr);
    for (int i = 0; i < 4; ++i) CObjectManager::UpdateMovement();  // the step is over
    ASSERT_EQ(m->stepFramesLeft, 0);
    // Frames of two ticks each: the mobile is repainted every second tick only.
    host_.frameKey = [](const CMobile& mob) { return uint64_t(mob.frameCounter / 2); };
    host_.hasFrame = true;
    host_.frame = {-10, -50, 10, 0};
    std::vector<bool> repainted;
    for (int tick = 0; tick < 4; ++tick) {
        host_.dirty.clear();
        CObjectManager::UpdateMovement();
        bool mine = false;
        int ax, ay;
        m->AnchorPoint(&ax, &ay);
        for (const ScreenRect& r : host_.dirty) mine |= r.left == ax - 10 && r.bottom == ay;
        repainted.push_back(mine);
    }
    EXPECT_EQ(repainted[0] + repainted[1] + repainted[2] + repainted[3], 2);
    EXPECT_NE(repainted[0], repainted[1]);
    EXPECT_NE(repainted[2], repainted[3]);
    host_.frameKey = nullptr;
}

}  // namespace
