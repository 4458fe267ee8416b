// Fixture of the mouse and game area tests: the world fixture (player at (1000, 1000), a
// manual clock, tile data) with a camera that centres the player in a 640 x 480 game
// window, a frame buffer, the gump manager, the mouse manager and the game area gump, and a
// main client socket whose sent bytes the tests read back packet by packet.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Config.h"
#include "data/MapManager.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketTable.h"
#include "platform/MemoryFramePresenter.h"
#include "render/DirtyRects.h"
#include "render/GraphicManager.h"
#include "render/Spans.h"
#include "ui/GumpInput.h"
#include "ui/GumpManager.h"
#include "ui/MapGump.h"
#include "ui/MouseManager.h"
#include "ui/Targeting.h"
#include "world/WorldTestEnv.h"

namespace mousetest {

using Bytes = std::vector<uint8_t>;
using worldtest::kPlayerX;
using worldtest::kPlayerY;

inline Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// Tiles of these tests on top of the world fixture's.
enum : uint16_t { kTable = 0x0B90, kHeavy = 0x0B91 };

// The recording host of the world tests with a camera.
struct CameraHost : worldtest::RecordingHost {
    int cameraX = 0, cameraY = 0;
    void Camera(int* x, int* y) override {
        *x = cameraX;
        *y = cameraY;
    }
};

// The world's hooks of the fixture, with the drag gump the client opens on a pick-up.
struct DragHooks : worldtest::RecordingHooks {
    void OpenDragWindow(uint32_t serial, uint16_t graphic, uint16_t hue, uint16_t amount) override {
        new CDragGump(serial, graphic, hue, amount);
    }
    void CloseDragWindow() override { CDragGump::Close(); }
    void OverheadText(const CObj&, const char* text) override { texts.push_back(text); }
};

class MouseTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        services_.reset();
        services_ = std::make_unique<platform::ScopedServices>(
            platform::Services{&clock_, &dialogs_, nullptr, nullptr, nullptr, &presenter_});
        worldtest::TileImage image;
        image.item(worldtest::kPlain, 0, 0);
        image.item(worldtest::kBag, TileFlag::Container, 2);
        image.item(worldtest::kCoins, TileFlag::Stackable, 0);
        image.item(kTable, TileFlag::Surface, 6);
        image.item(kHeavy, 0, 0, 255);
        TileData::Load(image.bytes.data(), image.bytes.size());
        SetDrawHost(&camera_);
        SetWorldHooks(&dragHooks_);
        CenterCamera();

        Config::use565 = false;
        Config::PopupHelpEnabled = false;  // the popup help test turns it on
        SetFrame565(false);
        SetScreenSize(640, 480);
        SetGamePlayWindowSize(640, 480);
        SetGameAreaOffset(0, 0);
        RecreateFrameBuffer();
        FinishDirtyList();
        CGumpManager::SetHooks({});
        CGumpManager::startup();
        GumpInput::startup();
        MouseHooks hooks;
        hooks.doubleClickTime = [] { return 500u; };
        hooks.modifiers = [] { return modifiers; };
        hooks.inGame = [] { return true; };
        MouseManager::SetHooks(hooks);
        MouseManager::startup();
        Targeting::startup();
        MouseManager::RegisterPackets();
        modifiers = 0;
        map = CMapGump::Create();
        ConnectionList::mainSocket = &out_;
        out_.plainSendFlag = 1;
    }
    void TearDown() override {
        ConnectionList::mainSocket = nullptr;
        CDragGump::Close();
        CMapGump::Destroy();
        Targeting::shutdown();
        MouseManager::shutdown();
        MouseManager::SetHooks({});
        GumpInput::shutdown();
        CGumpManager::shutdown();
        SetDrawHost(nullptr);
        WorldTest::TearDown();
    }

    // The player's foot at the centre of the game window.
    void CenterCamera() {
        const int c = kPlayerX - kPlayerY + MapManager::mapWidth(), s = kPlayerX + kPlayerY;
        camera_.cameraX = c * 22 + 1 - 320;
        camera_.cameraY = s * 22 + 20 - 240;
    }
    // The game-window point at the middle of an object's bounds.
    void CentreOf(const CDrawItem* item, int* x, int* y) const {
        *x = (item->bounds.left + item->bounds.right) / 2 - camera_.cameraX;
        *y = (item->bounds.top + item->bounds.bottom) / 2 - camera_.cameraY;
    }
    CDynamicObj* PlaceItem(uint32_t serial, uint16_t graphic, int x, int y, int z = 0, uint16_t amount = 1) {
        CObjectManager::HandleMove(serial, graphic, 0, amount, x, y, z, 0, 0, 0);
        return find(serial);
    }
    CMobile* PlaceMobile(uint32_t serial, int x, int y, int notoriety = 1) {
        camera_.hasFrame = true;
        camera_.frame = {-20, -60, 20, 0};
        send(mobile(0x78, serial, 400, x, y).u32(0));
        auto* m = CObjectManager::FindMobile(serial);
        if (m) m->notoriety = notoriety;
        read_ = out_.SendLength();  // the world's own requests for a new mobile
        return m;
    }

    // Input at game-window points (the game area offset is 0).
    void Move(int x, int y) { MouseManager::OnMouseMove(x, y); }
    void Press(int x, int y) {
        Move(x, y);
        MouseManager::OnLButtonDown(x, y);
    }
    void Release(int x, int y) { MouseManager::OnLButtonUp(x, y); }
    void Frame(uint32_t advanceMs = 0) {
        clock_.Advance(advanceMs);
        MouseManager::Update();
    }

    // The packets sent since the last call, whole.
    std::vector<Bytes> Sent() {
        std::vector<Bytes> packets;
        const uint8_t* b = out_.SendBuffer();
        size_t at = read_;
        const size_t end = out_.SendLength();
        while (at < end) {
            const uint8_t id = b[at];
            size_t len = PacketTable::IsKnownId(id) ? PacketTable::kLength[id] : 0;
            if (PacketTable::IsKnownId(id) && PacketTable::IsVariable(id))
                len = at + 3 <= end ? size_t(b[at + 1]) << 8 | b[at + 2] : 0;
            if (len == 0 || at + len > end) {
                ADD_FAILURE() << "unreadable bytes in the send buffer at " << at;
                break;
            }
            packets.emplace_back(b + at, b + at + len);
            at += len;
        }
        read_ = end;
        return packets;
    }
    static std::vector<uint8_t> Ids(const std::vector<Bytes>& packets) {
        std::vector<uint8_t> ids;
        for (const Bytes& p : packets) ids.push_back(p[0]);
        return ids;
    }

    static inline uint8_t modifiers = 0;
    CMapGump* map = nullptr;
    CameraHost camera_;
    DragHooks dragHooks_;
    platform::MemoryFramePresenter presenter_;
    CClientSock out_;
    size_t read_ = 0;
};

}  // namespace mousetest
