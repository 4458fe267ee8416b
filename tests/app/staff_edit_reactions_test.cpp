// The client's reactions to staff edits: a tile-data group rebuilds the light and animation
// lists from the new flags and redraws; an art record redraws the land cells of its tile, or
// puts the objects showing it (mobiles aside) out of the draw list and back.
#include "app/StaffEditReactions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/FileManager.h"
#include "platform/Settings.h"

#include "world/WorldTestEnv.h"

namespace {

using namespace worldtest;

constexpr uint16_t kTorch = 0x0A12;  // a light source this test gives the tile data

bool OnList(const ObjList& list, const CObj* obj) {
    for (CObj* o = list.head; o; o = list.Next(o))
        if (o == obj) return true;
    return false;
}

class StaffEditReactionsTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // An install folder without data files: the tile-data file write of a staff edit
        // fails there (with its report line), and the change is handed on all the same.
        char pattern[] = "/tmp/zn-staff-XXXXXX";
        folder_ = mkdtemp(pattern);
        settings_.values["ExePath"] = folder_ + "/zn";
        platform::Services services = platform::Current();
        services.settings = &settings_;
        settings_scope_ = std::make_unique<platform::ScopedServices>(services);
    }
    void TearDown() override {
        StaffEditReactions::Unregister();
        FileManager::shutdown();
        settings_scope_.reset();
        std::filesystem::remove_all(folder_);
        WorldTest::TearDown();
    }
    std::string folder_;
    platform::MemorySettings settings_;
    std::unique_ptr<platform::ScopedServices> settings_scope_;
};

TEST_F(StaffEditReactionsTest, AGroupWithNewFlagsRebuildsTheListsAndRedraws) {
    TileImage before;
    before.item(kLamp, TileFlag::LightSource, 5);
    before.item(kTorch, TileFlag::LightSource, 5);
    TileData::Load(before.bytes.data(), before.bytes.size());
    send(item(0x40000001, kPlain, kPlayerX + 1, kPlayerY));
    send(item(0x40000002, kLamp, kPlayerX + 2, kPlayerY));
    // The player holds a torch (a light worn on layer 2).
    send(Packet(0x2E).u32(0x40000003).u16(kTorch).u8(0).u8(2).u32(kPlayer).u16(0));
    CDynamicObj* plain = find(0x40000001);
    CDynamicObj* lamp = find(0x40000002);
    CDynamicObj* torch = find(0x40000003);
    ASSERT_TRUE(plain && lamp && torch);
    ASSERT_TRUE(OnList(CObjectManager::lightList, lamp));
    ASSERT_TRUE(OnList(CObjectManager::lightList, torch));

    // The edit: the plain tile becomes an animated light, the lamp an ordinary item.
    TileImage image;
    image.item(kPlain, TileFlag::Animated | TileFlag::LightSource, 0);
    image.item(kLamp, 0, 5);
    image.item(kTorch, TileFlag::LightSource, 5);
    TileData::Load(image.bytes.data(), image.bytes.size());
    TileData::GroupChange change;
    change.rebuildLists = true;
    const int redraws = host_.redraws;
    StaffEditReactions::OnTileDataGroup(false, change);

    EXPECT_TRUE(OnList(CObjectManager::animationList, plain));
    EXPECT_TRUE(OnList(CObjectManager::lightList, plain));
    EXPECT_EQ(plain->onLightList, 1);
    EXPECT_FALSE(OnList(CObjectManager::lightList, lamp));
    EXPECT_EQ(lamp->onLightList, 0);
    EXPECT_FALSE(OnList(CObjectManager::animationList, lamp));
    EXPECT_TRUE(OnList(CObjectManager::lightList, torch));  // still lit in the hand
    EXPECT_EQ(host_.redraws, redraws + 1);

    // A group that changed nothing the screen shows leaves lists and screen alone.
    StaffEditReactions::OnTileDataGroup(false, TileData::GroupChange{});
    EXPECT_EQ(host_.redraws, redraws + 1);
    EXPECT_TRUE(OnList(CObjectManager::lightList, plain));
}

TEST_F(StaffEditReactionsTest, AnItemImagePutsTheItemsShowingItBackIntoTheDrawList) {
    send(item(0x40000001, kPlain, kPlayerX + 1, kPlayerY));
    send(item(0x40000002, kTall, kPlayerX + 2, kPlayerY));
    ASSERT_TRUE(find(0x40000001) && find(0x40000002));
    ASSERT_TRUE(find(0x40000001)->inDrawTable);

    struct Case {
        int artId;
        bool plainRedrawn, tallRedrawn;
    } cases[] = {
        {0x4000 + kPlain, true, false},
        {0x4000 + kTall, false, true},
        {0x4000 + kBox, false, false},  // nothing shows it
    };
    for (const Case& c : cases) {
        host_.dirty.clear();
        StaffEditReactions::OnArtRecord(c.artId);
        // Out and back in: the bounds are dirtied on the way out and again on the way in.
        auto dirtiedTwice = [&](const CDynamicObj* o) {
            return std::count_if(host_.dirty.begin(), host_.dirty.end(), [&](const ScreenRect& r) {
                       return r.left == o->bounds.left && r.top == o->bounds.top && r.right == o->bounds.right &&
                              r.bottom == o->bounds.bottom;
                   }) >= 2;
        };
        EXPECT_EQ(dirtiedTwice(find(0x40000001)), c.plainRedrawn) << std::hex << c.artId;
        EXPECT_EQ(dirtiedTwice(find(0x40000002)), c.tallRedrawn) << std::hex << c.artId;
        EXPECT_TRUE(find(0x40000001)->inDrawTable);
        EXPECT_TRUE(find(0x40000002)->inDrawTable);
    }
}

TEST_F(StaffEditReactionsTest, RegisterInstallsTheReactionsAsTheDataHandlers) {
    send(item(0x40000001, kPlain, kPlayerX + 1, kPlayerY));
    CDynamicObj* plain = find(0x40000001);
    ASSERT_TRUE(plain);
    // kPlain's group as a staff edit writes it (the file write fails here; the change is
    // made in memory and handed on all the same): kPlain becomes animated.
    std::vector<ItemTileData> group(TileData::kGroupRecords);
    for (int r = 0; r < TileData::kGroupRecords; ++r) group[size_t(r)] = TileData::Item(kPlain / 32 * 32 + r);
    group[kPlain % 32].flags = TileFlag::Animated;

    struct Case {
        bool registered;
        bool animated;
    } cases[] = {{false, false}, {true, true}};
    for (const Case& c : cases) {
        if (c.registered) StaffEditReactions::Register();
        group[kPlain % 32].flags = c.registered ? TileFlag::Animated : TileFlag::Animated | TileFlag::Background;
        TileData::SetItemTileData(kPlain / 32, 0, group.data());
        EXPECT_EQ(OnList(CObjectManager::animationList, plain), c.animated) << c.registered;
        group[kPlain % 32].flags = 0;
        TileData::SetItemTileData(kPlain / 32, 0, group.data());  // back to plain
        if (c.registered) {
            EXPECT_FALSE(OnList(CObjectManager::animationList, plain));
        }
    }
}

}  // namespace
