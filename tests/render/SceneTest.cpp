// A small world scene (land, a static, a hued item, a person) painted from the draw table
// through the data cache: a fixed checksum with its reviewed picture kept beside this test
// (golden/scene.png), parts visible where they belong, incremental repaints (removal,
// scrolling, moving and animating mobiles, highlights) equal to full repaints, and picking. A
// frame off its checksum is written as a PNG into the test's temporary folder for a person to
// look at.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <random>

#include "RenderFixtures.h"
#include "support/Png.h"
#include "core/Config.h"
#include "core/FileManager.h"
#include "data/CDHDCache.h"
#include "data/TileData.h"
#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "platform/FramePresenter.h"
#include "platform/Screenshot.h"
#include "platform/Settings.h"
#include "render/DirtyRects.h"
#include "render/DrawList.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "world/DrawTable.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"

using namespace fixture;

namespace {

constexpr int kW = 160, kH = 120;
constexpr int kCellX = 100, kCellY = 100;
constexpr uint16_t kStatic = 0x100, kItem = 0x101, kBush = 0x120, kTreeA = 3397, kTreeB = 3399;
constexpr int kPersonRecord = 35020;  // body 400, peace, standing, direction 3

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Index and content of records placed at given numbers; the rest absent.
void WritePair(const std::string& dir, const char* idx, const char* mul,
               const std::vector<std::pair<int, std::vector<uint8_t>>>& records) {
    int last = 0;
    for (auto& r : records) last = std::max(last, r.first);
    std::vector<uint8_t> index, content;
    for (int n = 0; n <= last; ++n) {
        const std::vector<uint8_t>* rec = nullptr;
        for (auto& r : records)
            if (r.first == n) rec = &r.second;
        if (!rec) {
            Put32(index, 0xFFFFFFFFu), Put32(index, 0), Put32(index, 0);
            continue;
        }
        Put32(index, uint32_t(content.size())), Put32(index, uint32_t(rec->size())), Put32(index, 0);
        content.insert(content.end(), rec->begin(), rec->end());
    }
    WriteFile(dir + idx, index);
    WriteFile(dir + mul, content);
}

Image Solid(int w, int h, uint16_t colour) {
    Image img(w, h);
    for (auto& p : img.px) p = colour;
    return img;
}

class SceneTest : public RenderTest {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/zn-render-XXXXXX";
        root = mkdtemp(pattern);
        hd = root + "/hd/";
        std::filesystem::create_directories(hd);
        for (const char* n : {"map0.mul", "staidx0.mul", "statics0.mul", "soundidx.mul", "sound.mul", "texidx.mul",
                              "texmaps.mul", "gumpidx.mul", "gumpart.mul", "multi.idx", "multi.mul", "skills.idx",
                              "skills.mul"})
            WriteFile(hd + n, {});
        Image land = Pattern(44, 44, 21);
        for (auto& p : land.px) p |= 0x0400;
        Image statueArt = Pattern(20, 50, 3);
        Image crateArt = Solid(16, 12, Pix::Make(12, 12, 12));
        WritePair(hd, "artidx.mul", "art.mul",
                  {{0, EncodeLand(land)},
                   {0x4000 + kStatic, EncodeStatic(statueArt)},
                   {0x4000 + kItem, EncodeStatic(crateArt)},
                   {0x4000 + kBush, EncodeStatic(Solid(20, 80, Pix::Make(0, 31, 0)))},
                   {0x4000 + kTreeA, EncodeStatic(Solid(20, 80, Pix::Make(0, 20, 0)))},
                   {0x4000 + kTreeB, EncodeStatic(Solid(20, 80, Pix::Make(0, 20, 0)))}});
        uint16_t palette[256];
        for (int i = 0; i < 256; ++i) palette[i] = uint16_t(0x2000 + i * 3);
        Image body(14, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 14; ++x) body.at(x, y) = (x + y) % 7 ? uint16_t(1 + (x * 5 + y) % 200) : 0;
        // Worn items of animations 500, 501 and 502: one solid block each over the chest.
        auto worn = [&](uint16_t index) {
            Image img(6, 6);
            for (auto& p : img.px) p = index;
            return EncodeAnim(palette, {{img, 3, 20}});
        };
        std::vector<std::pair<int, std::vector<uint8_t>>> anims = {
            {kPersonRecord, EncodeAnim(palette, {{body, 7, 0}})}, {kPersonRecord + 2, EncodeAnim(palette, {{body, 7, 0}})}};
        // The other standing directions, and walking cycles of nine frames of growing size,
        // some reaching below the foot point: the person's (body 400, group 0) and a wide
        // creature's (body 1, high layout, groups 0 and 1) whose shadow and cut pieces reach
        // into the neighbouring cells.
        for (int stored : {1, 3, 4}) anims.push_back({kPersonRecord + stored, EncodeAnim(palette, {{body, 7, 0}})});
        auto cycle = [&](int width, int height) {
            std::vector<AnimFrameSpec> frames;
            for (int k = 0; k < 9; ++k) {
                Image img(width + 2 * k, height + 3 * k);
                for (int y = 0; y < img.height; ++y)
                    for (int x = 0; x < img.width; ++x)
                        img.at(x, y) = (x * 3 + y + k) % 5 ? uint16_t(1 + (x * 7 + y * 3 + k) % 250) : 0;
                frames.push_back({img, img.width / 2, k - 4});
            }
            return EncodeAnim(palette, frames);
        };
        for (int stored = 0; stored < 5; ++stored) {
            anims.push_back({35000 + stored, cycle(12, 36)});
            anims.push_back({110 + stored, cycle(90, 50)});
            anims.push_back({115 + stored, cycle(90, 50)});
        }
        // A mount (body 226, low layout, standing) and the rider's mounted standing group.
        anims.push_back({22000 + 26 * 65 + 5 * 2, worn(40)});
        anims.push_back({35000 + 5 * 25, EncodeAnim(palette, {{body, 7, 0}})});
        for (int anim = 500; anim <= 502; ++anim)
            for (int stored : {0, 2})
                anims.push_back({35000 + (anim - 400) * 175 + 20 + stored, worn(uint16_t(10 * (anim - 499)))});
        WritePair(hd, "anim.idx", "anim.mul", anims);

        settings.values["ExePath"] = hd + "zn";
        platform::Services s = platform::Current();
        s.settings = &settings;
        scope.emplace(s);
        FileManager::startup();
        CDHDCache::Options o;
        o.hdPath = hd;
        CDHDCache::setOptions(o);
        CDHDCache::startup();
        ASSERT_TRUE(CDHDCache::Init());

        std::vector<uint8_t> hues;
        for (int i = 0; i < 16; ++i) {
            if (i % 8 == 0) Put32(hues, 0);
            for (int k = 0; k < 32; ++k) Put16(hues, Pix::Make(k, 0, 31 - k));
            Put16(hues, 0), Put16(hues, 0);
            for (int c = 0; c < 20; ++c) hues.push_back(0);
        }
        HueManager::Load(hues.data(), hues.size());
        TileData::Clear();
        Config::use565 = false;
        Config::UseCircleTrans = false;
        SetFrame565(false);
        SetScreenSize(kW, kH);
        DrawManager::startup();
        RecreateFrameBuffer();
        DrawMapThingie::ClearDrawTable();
        DrawMapThingie::FollowWindow(kCellX, kCellY);

        landTile = new CLandTile(0, kCellX, kCellY, 0);
        landTile->AddToDrawList();
        for (int dx = -4; dx <= 4; ++dx)
            for (int dy = -4; dy <= 4; ++dy) {
                if (!dx && !dy) continue;
                auto* t = new CLandTile(0, kCellX + dx, kCellY + dy, 0);
                t->AddToDrawList();
                others.push_back(t);
            }
        statue = new CObj(kStatic);
        statue->SetLocation(kCellX, kCellY, 0);
        crate = new CDynamicObj(0x40000001, kItem, 0);
        crate->SetHue(5);
        crate->SetLocation(kCellX + 1, kCellY, 0);
        person = new CMobile(0x00000005, 400, 0);
        person->lightId = 3;
        person->SetLocation(kCellX, kCellY + 1, 0);

        const ScreenRect box = DrawMapThingie::LandBox(kCellX, kCellY, 0);
        camX = box.left + 22 - kW / 2;
        camY = box.top + 22 - kH / 2;
        SetCamera(camX, camY);
    }

    void TearDown() override {
        for (CObj* o : {static_cast<CObj*>(person), static_cast<CObj*>(crate), statue})
            if (o) {
                o->RemoveFromWorld();
                o->Release();
            }
        for (CDrawItem* t : others) {
            t->RemoveFromDrawList();
            t->Release();
        }
        landTile->RemoveFromDrawList();
        landTile->Release();
        DrawManager::shutdown();
        CDHDCache::shutdown();
        FileManager::shutdown();
        FinishDirtyList();
        scope.reset();
        std::filesystem::remove_all(root);
    }

    std::vector<uint16_t> Paint() {
        DrawWorld();
        return Logical();
    }
    std::vector<uint16_t> Logical() const {
        std::vector<uint16_t> out(size_t(kW) * kH);
        const int n = kW * kH;
        for (int k = 0; k < n; ++k) out[size_t(k)] = FramePixels()[(RingOffset() + k) % n];
        return out;
    }
    std::vector<uint16_t> FullRepaint() {
        FinishDirtyList();
        RedrawAll();
        return Paint();
    }
    static uint32_t Checksum(const std::vector<uint16_t>& px) {
        uint32_t h = 2166136261u;
        for (uint16_t p : px) h = (h ^ p) * 16777619u;
        return h;
    }
    static std::vector<uint32_t> Argb(const std::vector<uint16_t>& frame) {
        std::vector<uint32_t> argb(frame.size());
        for (size_t i = 0; i < frame.size(); ++i) argb[i] = platform::PixelToArgb(frame[i], platform::PixelFormat::RGB555);
        return argb;
    }
    // Where a mismatched frame is written: the test's temporary folder, kept after the test.
    static std::string MismatchPath(const char* name) { return ::testing::TempDir() + name; }
    // True when the frame has the expected checksum; otherwise the frame is written as a PNG
    // into the test's temporary folder for a person to look at, and its path reported.
    static bool MatchesOrSaved(const std::vector<uint16_t>& frame, uint32_t expected, const char* name) {
        const uint32_t actual = Checksum(frame);
        if (actual == expected) return true;
        const std::string path = MismatchPath(name);
        const bool saved = platform::SavePng(path, Argb(frame), kW, kH);
        std::printf("frame checksum %u, expected %u; %s %s\n", actual, expected, saved ? "picture written to" : "could not write",
                    path.c_str());
        return false;
    }
    int WindowX(int wx) const { return wx - camX; }
    int WindowY(int wy) const { return wy - camY; }

    std::string root, hd;
    platform::MemorySettings settings;
    std::optional<platform::ScopedServices> scope;
    CLandTile* landTile = nullptr;
    std::vector<CLandTile*> others;
    CObj* statue = nullptr;
    CDynamicObj* crate = nullptr;
    CMobile* person = nullptr;
    int camX = 0, camY = 0;
};

TEST_F(SceneTest, PaintsEveryPartWhereItBelongs) {
    std::vector<uint16_t> frame = FullRepaint();
    auto at = [&](int x, int y) { return frame[size_t(y) * kW + x]; };
    // The person's foot point: its first frame row ends just above it.
    int ax, ay;
    person->AnchorPoint(&ax, &ay);
    uint16_t body = at(WindowX(ax) - 7 + 1, WindowY(ay) - 40);
    EXPECT_EQ(body, uint16_t(0x2000 + (1 + (1 * 5 + 0) % 200) * 3));
    // The crate is hued: its grey level 12 maps to ramp entry 4's colour 12.
    uint16_t crateColour = at(WindowX(crate->bounds.left) + 3, WindowY(crate->bounds.top) + 3);
    EXPECT_EQ(crateColour, Pix::Make(12, 0, 19));
    // The statue's opaque pixels are its art.
    EXPECT_EQ(at(WindowX(statue->bounds.left) + 5, WindowY(statue->bounds.top) + 1), Pattern(20, 50, 3).at(5, 1));
    EXPECT_EQ(Checksum(frame), Checksum(FullRepaint()));
    // A fixed picture: changes to any decoder, span or the scene order show up here. The
    // picture asserted is golden/scene.png; the checksum and the picture change together,
    // after a person has looked at the new one.
    EXPECT_TRUE(MatchesOrSaved(frame, 3680451311u, "scene-mismatch.png"))
        << "update the expected checksum and golden/scene.png only after checking the picture";
    std::vector<uint32_t> golden;
    int width = 0, height = 0;
    ASSERT_TRUE(zntest::LoadPng(std::string(ZN_SOURCE_DIR) + "/tests/render/golden/scene.png", golden, width, height));
    EXPECT_EQ(width, kW);
    EXPECT_EQ(height, kH);
    EXPECT_TRUE(golden == Argb(frame)) << "the frame differs from golden/scene.png";
}

TEST_F(SceneTest, AMismatchedFrameIsWrittenAsAPictureToLookAt) {
    std::vector<uint16_t> frame = FullRepaint();
    const std::string path = MismatchPath("scene-mismatch-check.png");
    std::filesystem::remove(path);
    EXPECT_TRUE(MatchesOrSaved(frame, Checksum(frame), "scene-mismatch-check.png"));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(MatchesOrSaved(frame, Checksum(frame) + 1, "scene-mismatch-check.png"));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> head(24);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(head.data()), 24));
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::memcmp(head.data(), signature, 8), 0);
    // The header chunk holds the width and height, big-endian, after its length and type.
    EXPECT_EQ(head[16] << 24 | head[17] << 16 | head[18] << 8 | head[19], kW);
    EXPECT_EQ(head[20] << 24 | head[21] << 16 | head[22] << 8 | head[23], kH);
    in.close();
    std::filesystem::remove(path);
}

TEST_F(SceneTest, RemovingAnItemRepaintsOnlyItsRectangleToTheFullPicture) {
    FullRepaint();
    crate->RemoveFromWorld();
    ASSERT_FALSE(DirtyList().empty());
    EXPECT_FALSE(FullRedrawPending());
    std::vector<uint16_t> incremental = Paint();
    std::vector<uint16_t> full = FullRepaint();
    for (int i = 0, shown = 0; i < kW * kH && shown < 10; ++i)
        if (incremental[size_t(i)] != full[size_t(i)]) {
            ADD_FAILURE() << "pixel " << i % kW << "," << i / kW << " " << incremental[size_t(i)] << " vs " << full[size_t(i)];
            ++shown;
        }

    crate->SetLocation(kCellX + 1, kCellY, 0);
}

// Mobiles stepping, turning, stopping, animating and playing actions at random (a fixed seed):
// after each change the dirty rectangles alone must repaint the full picture, shadows and the
// pieces of a wide creature included.
TEST_F(SceneTest, MobileMovesRepaintOnlyTheirRectanglesToTheFullPicture) {
    auto* creature = new CMobile(0x00000006, 1, 0);
    creature->lightId = 2;
    creature->SetLocation(kCellX + 1, kCellY - 1, 0);
    FullRepaint();
    static const int kStep[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    std::mt19937 rng(20261216u);
    auto pick = [&rng](int n) { return int(rng() % uint32_t(n)); };
    int mismatches = 0;
    for (int move = 0; move < 120 && mismatches == 0; ++move) {
        CMobile* m = pick(2) ? person : creature;
        const int kind = pick(4);
        if (kind == 0) {
            // A step, drawn part of the way from the cell it left.
            const int d = pick(8);
            m->RemoveFromDrawList();
            m->x = int16_t(std::clamp(m->x + kStep[d][0], kCellX - 3, kCellX + 3));
            m->y = int16_t(std::clamp(m->y + kStep[d][1], kCellY - 3, kCellY + 3));
            m->lightId = uint8_t(d);
            m->standing = 0;
            m->stepFramesLeft = pick(4);
            m->drawnOffsetX = pick(45) - 22;
            m->drawnOffsetY = pick(45) - 22;
            m->AddToDrawList();
        } else if (kind == 1) {
            for (int n = pick(3) + 1; n > 0; --n) m->UpdateAnimation();
        } else if (kind == 2) {
            m->RemoveFromDrawList();
            m->lightId = uint8_t(pick(8));
            m->standing = uint8_t(pick(2));
            m->stepFramesLeft = 0;
            m->drawnOffsetX = m->drawnOffsetY = 0;
            m->AddToDrawList();
        } else {
            const int action = pick(2), frames = pick(9) + 1, repeats = pick(2);
            const bool reverse = pick(2) != 0, repeat = pick(2) != 0;
            m->StartAction(action, frames, repeats, reverse, repeat, pick(2));
        }
        const std::vector<uint16_t> partial = Paint();
        const std::vector<uint16_t> full = FullRepaint();
        for (int i = 0, shown = 0; i < kW * kH && shown < 5; ++i)
            if (partial[size_t(i)] != full[size_t(i)]) {
                ADD_FAILURE() << "move " << move << " (kind " << kind << "): pixel " << i % kW << "," << i / kW << " "
                              << partial[size_t(i)] << " vs " << full[size_t(i)];
                ++shown, ++mismatches;
            }
    }
    creature->RemoveFromWorld();
    creature->Release();
}

// The attack target from 0xAA and the marked set from 0xC4, through the packet handlers: the
// mobile is repainted (an incremental paint shows it) in hue 53, 368 when it is also marked,
// and 8 when it is only marked.
TEST_F(SceneTest, TheAttackTargetAndTheMarkedSetAreDrawnInTheirHues) {
    // A hue table where entry n shows level k as (k, n mod 32, n / 32): every entry differs.
    std::vector<uint8_t> hues;
    for (int n = 0; n < 400; ++n) {
        if (n % 8 == 0) Put32(hues, 0);
        for (int k = 0; k < 32; ++k) Put16(hues, Pix::Make(k, n % 32, n / 32));
        Put16(hues, 0), Put16(hues, 0);
        for (int c = 0; c < 20; ++c) hues.push_back(0);
    }
    HueManager::Load(hues.data(), hues.size());
    PacketManager::startup();
    CObjectManager::RegisterPackets();
    CClientSock sock;
    auto send = [&sock](std::initializer_list<uint32_t> fields, uint8_t id, int last) {
        std::vector<uint8_t> p{id};
        for (uint32_t f : fields)
            for (int i = 24; i >= 0; i -= 8) p.push_back(uint8_t(f >> i));
        if (last >= 0) p.push_back(uint8_t(last));
        PacketManager::Handle(sock, p.data(), p.size());
    };
    const uint32_t serial = person->serial;
    int ax, ay;
    person->AnchorPoint(&ax, &ay);
    const size_t at = size_t(WindowY(ay) - 40) * kW + size_t(WindowX(ax) - 7 + 1);  // a body pixel
    const uint16_t plain = FullRepaint()[at];
    const int level = plain >> 10;
    struct Case {
        const char* name;
        std::function<void()> packets;
        int entry;  // -1: the frame's own colour
    } cases[] = {
        {"marked", [&] { send({serial}, 0xC4, 1); }, 8},
        {"attacked while marked", [&] { send({serial}, 0xAA, -1); }, 368},
        {"attacked", [&] { send({serial}, 0xC4, 0); }, 53},
        {"no longer attacked", [&] { send({0}, 0xAA, -1); }, -1},
        {"marked, then the set emptied", [&] { send({serial}, 0xC4, 1), send({0xFFFFFFFFu}, 0xC4, 0); }, -1},
    };
    for (const Case& c : cases) {
        c.packets();
        const std::vector<uint16_t> frame = Paint();
        const uint16_t expected = c.entry < 0 ? plain : Pix::Make(level, c.entry % 32, c.entry / 32);
        EXPECT_EQ(frame[at], expected) << c.name;
        EXPECT_EQ(frame, FullRepaint()) << c.name;
    }
    CObjectManager::attackTarget = 0;
    CObjectManager::marked.clear();
    PacketManager::UnregisterAll();
}

TEST_F(SceneTest, AnItemWithAHueNumberAbove60000IsNotDrawn) {
    std::vector<uint16_t> shown = FullRepaint();
    crate->drawHue = 60001;
    std::vector<uint16_t> hidden = FullRepaint();
    EXPECT_NE(Checksum(hidden), Checksum(shown));
    crate->drawHue = 0;
    std::vector<uint16_t> plain = FullRepaint();
    crate->RemoveFromWorld();
    EXPECT_EQ(Checksum(hidden), Checksum(FullRepaint())) << "hidden is the same picture as no crate at all";
    EXPECT_NE(Checksum(plain), Checksum(hidden));
    crate->SetLocation(kCellX + 1, kCellY, 0);
}

TEST_F(SceneTest, ScrollingPaintsOnlyTheExposedStripsToTheFullPicture) {
    const int steps[][2] = {{7, 0}, {0, -5}, {-11, 3}, {4, 9}};
    FullRepaint();
    for (auto& s : steps) {
        camX += s[0];
        camY += s[1];
        SetCamera(camX, camY);
        ScrollView(-s[0], -s[1]);
        std::vector<uint16_t> scrolled = Paint();
        const int ring = RingOffset();
        std::vector<uint16_t> full = FullRepaint();
        EXPECT_EQ(scrolled, full) << s[0] << "," << s[1];
        EXPECT_NE(ring, 0);
    }
}

TEST_F(SceneTest, PickingFindsTheFrontMostDrawnPixel) {
    FullRepaint();
    int ax, ay;
    person->AnchorPoint(&ax, &ay);
    EXPECT_EQ(HitTest(WindowX(ax) - 7 + 1, WindowY(ay) - 40, false), person);
    EXPECT_EQ(HitTest(WindowX(crate->bounds.left) + 3, WindowY(crate->bounds.top) + 3, false), crate);
    // A hole of the statue's art shows the land under it.
    Image art = Pattern(20, 50, 3);
    int hx = -1, hy = -1;
    for (int y = 40; y < 50 && hx < 0; ++y)
        for (int x = 0; x < 20; ++x)
            if (!art.at(x, y)) {
                hx = x, hy = y;
                break;
            }
    ASSERT_GE(hx, 0);
    CDrawItem* under = HitTest(WindowX(statue->bounds.left) + hx, WindowY(statue->bounds.top) + hy, false);
    EXPECT_NE(under, statue);
    EXPECT_EQ(HitTest(WindowX(statue->bounds.left) + 5, WindowY(statue->bounds.top) + 1, false), statue);
    EXPECT_EQ(NearestLandTile(kW / 2, kH / 2), landTile);
}

}  // namespace

namespace {

constexpr uint16_t kRoof = 0x102, kFloorAbove = 0x103, kWorn = 0x110;

void SetItemTile(std::vector<uint8_t>& image, int id, uint32_t flags, uint8_t height, uint16_t anim = 0) {
    size_t at = size_t(TileData::kItemSection) + size_t(id / 32) * TileData::kItemGroup + 4 +
                size_t(id % 32) * TileData::kItemRecord;
    for (int i = 0; i < 4; ++i) image[at + size_t(i)] = uint8_t(flags >> (8 * i));
    image[at + 10] = uint8_t(anim), image[at + 11] = uint8_t(anim >> 8);
    image[at + 16] = height;
}

class RulesTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        std::vector<uint8_t> image(TileData::kFileSize, 0);
        SetItemTile(image, kStatic, 0, 20);
        SetItemTile(image, kRoof, TileFlag::Roof, 0);
        SetItemTile(image, kFloorAbove, 0, 0);
        for (int i = 0; i < 3; ++i) SetItemTile(image, kWorn + i, TileFlag::Wearable, 1, uint16_t(500 + i));
        for (uint16_t g : {kBush, kTreeA, kTreeB}) SetItemTile(image, g, TileFlag::Foliage, 10);
        TileData::Load(image.data(), image.size());
        player = new CPlayerMobile(0x00000002, 400, 0);
        player->lightId = 3;
        CObjectManager::player = player;
        player->SetLocation(kCellX - 1, kCellY - 1, 0);
    }
    void TearDown() override {
        for (CObj* o : extra) {
            o->RemoveFromWorld();
            o->Release();
        }
        player->RemoveFromWorld();
        player->Release();
        CObjectManager::player = nullptr;
        DrawMapThingie::ceiling = DrawMapThingie::kNoCeiling;
        Config::UseCircleTrans = false;
        TileData::Clear();
        SceneTest::TearDown();
    }
    CObj* Place(uint16_t graphic, int x, int y, int z) {
        CObj* o = new CObj(graphic);
        o->SetLocation(x, y, z);
        extra.push_back(o);
        return o;
    }
    CPlayerMobile* player = nullptr;
    std::vector<CObj*> extra;
};

TEST_F(RulesTest, RoofOverThePlayerSetsTheCeilingAndHidesIt) {
    CObj* roof = Place(kRoof, player->x + 1, player->y + 1, 20);
    Place(kRoof, player->x + 2, player->y + 1, 17);  // joined roof, lower by less than 7
    Place(kRoof, player->x + 3, player->y + 1, 5);   // too far below: not part of this roof
    FinishDirtyList();
    UpdateCeiling();
    EXPECT_EQ(DrawMapThingie::ceiling, 17);
    EXPECT_TRUE(roof->IsHidden());
    EXPECT_TRUE(FullRedrawPending());
    FinishDirtyList();
    UpdateCeiling();  // unchanged: no second redraw
    EXPECT_FALSE(FullRedrawPending());
    player->MoveTo(player->x - 3, player->y - 3, 0);  // stepping out
    FinishDirtyList();
    UpdateCeiling();
    EXPECT_EQ(DrawMapThingie::ceiling, DrawMapThingie::kNoCeiling);
    EXPECT_FALSE(roof->IsHidden());
    EXPECT_TRUE(FullRedrawPending());
}

TEST_F(RulesTest, FloorAboveThePlayerInItsCellIsTheCeilingButNeverBelowHeadHeight) {
    Place(kFloorAbove, player->x, player->y, 30);
    UpdateCeiling();
    EXPECT_EQ(DrawMapThingie::ceiling, 30);
    player->MoveTo(player->x, player->y, 20);  // 30 is no longer above the player's head
    UpdateCeiling();
    EXPECT_EQ(DrawMapThingie::ceiling, DrawMapThingie::kNoCeiling);
}

TEST_F(RulesTest, CircleOfTransparencyShowsWhatLiesBehindAndIsNotPicked) {
    FullRepaint();
    const std::vector<uint16_t> before = Logical();
    const int cx = WindowX(statue->bounds.left) + 10, cy = WindowY(statue->bounds.top) + 26;
    // The same picture without the statue: what the circle's centre must show.
    statue->RemoveFromWorld();
    const std::vector<uint16_t> without = FullRepaint();
    statue->SetLocation(kCellX, kCellY, 0);
    Config::UseCircleTrans = true;
    SetCircleRadius(6);
    SetCirclePosition(cx, cy);
    const std::vector<uint16_t> with = FullRepaint();
    auto at = [](const std::vector<uint16_t>& f, int x, int y) { return f[size_t(y) * kW + x]; };
    ASSERT_NE(at(before, cx, cy), at(without, cx, cy));  // the statue covers the centre
    EXPECT_EQ(at(with, cx, cy), at(without, cx, cy));
    EXPECT_EQ(at(with, cx + 8, cy), at(before, cx + 8, cy));  // outside the radius: solid
    EXPECT_NE(HitTest(cx, cy, false), statue);
    EXPECT_EQ(CircleBox(), (Rect{cx - 7, cy - 7, cx + 7, cy + 7}));
}

TEST_F(RulesTest, WornLayersFollowTheOrderOfTheDirection) {
    // Layer 5 (animation 500) and layer 20 (501) cover the same pixels; layer 21 (502) is never drawn.
    const int layers[3] = {5, 20, 21};
    for (int i = 0; i < 3; ++i) {
        auto* item = new CDynamicObj(0x40000010u + uint32_t(i), uint16_t(kWorn + i), 0);
        Equip(item, person, layers[i]);
    }
    uint16_t palette10 = uint16_t(0x2000 + 10 * 3), palette20 = uint16_t(0x2000 + 20 * 3);
    struct Case {
        int direction;
        uint16_t shown;
    };
    const Case cases[] = {{3, palette10}, {1, palette20}};
    for (const Case& c : cases) {
        person->lightId = uint8_t(c.direction);
        person->AddToDrawList();
        std::vector<uint16_t> frame = FullRepaint();
        int ax, ay;
        person->AnchorPoint(&ax, &ay);
        // The worn block spans 6 x 6 pixels ending 20 above the foot point.
        uint16_t px = frame[size_t(WindowY(ay) - 23) * kW + size_t(WindowX(ax))];
        EXPECT_EQ(px, c.shown) << "direction " << c.direction;
        EXPECT_EQ(HitTest(WindowX(ax), WindowY(ay) - 23, false), person);
    }
    for (int layer : layers) {
        CDynamicObj* item = person->equipment[layer];
        person->equipment[layer] = nullptr;
        item->owner = nullptr;
        item->Release();
    }
}

TEST_F(RulesTest, FoliageInFrontOfThePlayerIsDrawnTranslucent) {
    // The player stands at (99, 99); a tall bush at (100, 100) is in front of it and covers
    // its picture, one at (98, 98) is behind it.
    person->RemoveFromWorld();  // its shadow would fall on the pixel looked at
    CObj* front = Place(kBush, kCellX, kCellY, 0);
    CObj* behind = Place(kBush, kCellX - 2, kCellY - 2, 0);
    UpdateCeiling();
    EXPECT_EQ(front->foliageHidden, 1);
    EXPECT_EQ(behind->foliageHidden, 0);
    EXPECT_TRUE(front->IsHidden());
    // Foliage flag plus the added translucent flag select the light translucent span: one
    // quarter bush, three quarters what lies below.
    std::vector<uint16_t> frame = FullRepaint();
    const int x = WindowX(front->bounds.left) + 10, y = WindowY(front->bounds.bottom) - 3;
    front->RemoveFromWorld();
    std::vector<uint16_t> under = FullRepaint();
    EXPECT_EQ(frame[size_t(y) * kW + x], Blend14(under[size_t(y) * kW + x], Pix::Make(0, 31, 0)));
    front->SetLocation(kCellX, kCellY, 0);
    person->SetLocation(kCellX, kCellY + 1, 0);
}

TEST_F(RulesTest, AllPiecesOfATreeTurnSeeThroughTogether) {
    // Two pieces of one tree group on the same diagonal, two cells apart, as their graphics are.
    CObj* near = Place(kTreeA, kCellX, kCellY, 0);
    CObj* far = Place(kTreeB, kCellX + 2, kCellY - 2, 0);
    CObj* other = Place(kTreeB, kCellX + 3, kCellY - 3, 0);  // one cell off: another tree
    UpdateCeiling();
    EXPECT_EQ(near->foliageHidden, 1);
    EXPECT_EQ(far->foliageHidden, 1);
    EXPECT_EQ(other->foliageHidden, 0);
    player->MoveTo(kCellX + 1, kCellY + 1, 0);  // now in front of the tree
    UpdateCeiling();
    EXPECT_EQ(near->foliageHidden, 0);
    EXPECT_EQ(far->foliageHidden, 0);
}

TEST_F(RulesTest, RiderIsDrawnOnItsMountAndItsBoundsCoverBoth) {
    auto* mount = new CDynamicObj(0x40000020u, 16032, 0);
    Equip(mount, person, CMobile::kLayerMount);
    ASSERT_TRUE(person->mounted);
    person->AddToDrawList();
    std::vector<uint16_t> frame = FullRepaint();
    int ax, ay;
    person->AnchorPoint(&ax, &ay);
    // The mount's block (index 40) shows where the rider's body has a hole; the rider's body
    // (the mounted group) shows elsewhere.
    const uint16_t mountColour = uint16_t(0x2000 + 40 * 3);
    int mountPixels = 0;
    for (int y = WindowY(ay) - 26; y < WindowY(ay) - 20; ++y)
        for (int x = WindowX(ax) - 3; x < WindowX(ax) + 3; ++x) mountPixels += frame[size_t(y) * kW + x] == mountColour;
    EXPECT_GT(mountPixels, 0);
    EXPECT_LT(mountPixels, 36);
    EXPECT_LE(person->bounds.top, ay - 40);
    person->equipment[CMobile::kLayerMount] = nullptr;
    person->mounted = 0;
    mount->owner = nullptr;
    mount->Release();
}

TEST_F(RulesTest, TerrainCutBlanksTheRectangleAndHidesWhatIsAboveIt) {
    DrawMapThingie::terrainCut = true;
    DrawMapThingie::cutHeight = -10;
    std::vector<uint16_t> frame = FullRepaint();
    DrawMapThingie::terrainCut = false;
    for (uint16_t p : frame) ASSERT_EQ(p, 0);
    EXPECT_NE(Checksum(FullRepaint()), Checksum(frame));
}

}  // namespace
