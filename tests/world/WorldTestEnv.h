// Fixture of the world tests: captured report lines, a manual clock, a tile-data image with
// the flags the tests need, the object manager started with the player in the world, a
// recording draw host and hooks, and a builder of server packets.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Config.h"
#include "data/MapManager.h"
#include "data/TileData.h"
#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "net/PacketTable.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "world/DrawHost.h"
#include "world/DrawTable.h"
#include "world/ObjectManager.h"
#include "world/WorldHooks.h"

namespace worldtest {

// Tile ids with the flags the tests rely on.
enum Tile : uint16_t {
    kPlain = 0x0100,       // nothing special, height 0
    kTall = 0x0101,        // height 10
    kBackground = 0x0102,  // background flag
    kBox = 0x0E75,         // container
    kBag = 0x0E76,         // container
    kStack = 0x0F00,       // stackable
    kMap = 0x14EB,         // map flag
    kLamp = 0x0A15,        // light source
    kCoins = 0x0EED,       // amount art, stackable
    kTree = 0x0CCA,        // foliage
    kWall = 0x0080,        // impassable, height 20
    kAnimated = 0x00A0,    // animated (0x00A1 plain of height 10, 0x00A2 plain)
    kRoof = 0x0091,        // roof
    kInternal = 0x0092,    // internal (never drawn)
};

// Zero-filled tile-data image of the full file size; item() writes only the records the tests
// need, so every other tile has no flags and height 0.
struct TileImage {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(TileData::kFileSize, 0);
    // Record offset: id 0x0E75 (3701) falls in group 3701 / 32 = 115 at place 3701 % 32 = 21, past
    // the four bytes that lead each group. Flags go in little-endian, weight at +4, height at +16.
    void item(int id, uint32_t flags, uint8_t height, uint8_t weight = 1) {
        size_t at = size_t(TileData::kItemSection) + size_t(id / 32) * TileData::kItemGroup + 4 +
                    size_t(id % 32) * TileData::kItemRecord;
        for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(flags >> (8 * i));
        bytes[at + 4] = weight;
        bytes[at + 16] = height;
    }
};

// A server packet, big-endian; variable packets get their length word when finished.
struct Packet {
    std::vector<uint8_t> b;
    // A variable packet keeps two zero bytes after its id for the length that done() fills in.
    explicit Packet(uint8_t id) {
        b.push_back(id);
        if (PacketTable::IsVariable(id)) b.resize(3, 0);
    }
    Packet& u8(unsigned v) {
        b.push_back(uint8_t(v));
        return *this;
    }
    // Big-endian: 1000 (0x03E8) goes out as 0x03, 0xE8; u8 keeps only the low byte of each part.
    Packet& u16(unsigned v) { return u8(v >> 8).u8(v); }
    Packet& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    // Writes exactly width bytes: shorter text is padded with zeros, longer text is cut.
    Packet& text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? uint8_t(s[i]) : 0);
        return *this;
    }
    // Works on a copy, so a Packet can be finished more than once. The length counts the whole
    // packet: an id, two length bytes and five more bytes give 0x00, 0x08.
    std::vector<uint8_t> done() const {
        std::vector<uint8_t> out = b;
        if (PacketTable::IsVariable(out[0])) {
            out[1] = uint8_t(out.size() >> 8);
            out[2] = uint8_t(out.size());
        }
        return out;
    }
};

// Draw host that records dirty rectangles and counts full redraws; art size and animation frames
// come from fields a test can set.
struct RecordingHost : DrawHost {
    std::vector<ScreenRect> dirty;
    int redraws = 0;
    bool ArtSize(uint16_t graphic, int* w, int* h) override {
        if (artSize) return artSize(graphic, w, h);
        *w = 44;
        *h = 44;
        return true;
    }
    std::function<bool(uint16_t, int*, int*)> artSize;  // null: every graphic is 44 × 44
    void MarkDirty(const ScreenRect& r) override { dirty.push_back(r); }
    void RedrawAll() override { ++redraws; }
    bool AnimFrameBounds(const CMobile&, ScreenRect* relative) override {
        // Without hasFrame, no mobile has frame bounds.
        if (!hasFrame) return false;
        *relative = frame;
        return true;
    }
    uint64_t AnimFrameKey(const CMobile& m) override { return frameKey ? frameKey(m) : 0; }
    bool hasFrame = false;
    ScreenRect frame;
    std::function<uint64_t(const CMobile&)> frameKey;  // null: the frames never change
};

// Hooks that store or count each callback so tests can check what the world code reported.
struct RecordingHooks : WorldHooks {
    std::vector<std::string> texts;
    std::vector<uint32_t> statusChanges;
    std::vector<ObjectLabel> labelsToSave;
    int restored = 0, dragClosed = 0, fullContainerRedraws = 0, deathAction = -1, stackWindows = 0, walkResets = 0;
    std::string name;
    void SystemText(const char* text, uint16_t hue) override { texts.push_back(text); }
    void OverheadText(const CObj&, const char* text) override { texts.push_back(text); }
    void StatusChanged(uint32_t serial) override { statusChanges.push_back(serial); }
    void CloseDragWindow() override { ++dragClosed; }
    void ContainerChanged(CContainerObj&, bool full) override { fullContainerRedraws += full; }
    // Replaces the output with labelsToSave, whatever it held.
    void CollectLabels(CObj&, std::vector<ObjectLabel>& out) override { out = labelsToSave; }
    // Counts labels, not calls.
    void RestoreLabels(CObj&, const std::vector<ObjectLabel>& labels) override { restored += int(labels.size()); }
    void NameReply(uint32_t, const std::string& n) override { name = n; }
    void DeathScreen(int action) override { deathAction = action; }
    void ResetWalk() override { ++walkResets; }
    // Refuses the first request and accepts from the second on: the first call makes the count 1,
    // which is not above 1.
    bool OpenStackWindow(CDynamicObj&) override { return ++stackWindows > 1; }
};

constexpr uint32_t kPlayer = 0x00000100;
constexpr int kPlayerX = 1000, kPlayerY = 1000;

class WorldTest : public ::testing::Test {
protected:
    // Services go in first, then the defaults, then host and hooks, so they are in place when the
    // managers start.
    void SetUp() override {
        services_ = std::make_unique<platform::ScopedServices>(
            platform::Services{&clock_, &dialogs_, nullptr, nullptr});
        Config::ResetToDefaults();
        TileImage image;
        image.item(kTall, 0, 10);
        image.item(kBackground, TileFlag::Background, 0);
        image.item(kBox, TileFlag::Container, 2);
        image.item(kBag, TileFlag::Container, 2);
        image.item(11000, TileFlag::Container, 2);
        image.item(kStack, TileFlag::Stackable, 0);
        image.item(kMap, TileFlag::Map, 0);
        image.item(kLamp, TileFlag::LightSource, 5);
        image.item(kCoins, TileFlag::Stackable, 0);
        image.item(kTree, TileFlag::Foliage, 20);
        image.item(kWall, TileFlag::Impassable, 20);
        image.item(kAnimated, TileFlag::Animated, 0);
        image.item(kAnimated + 1, 0, 10);
        image.item(kRoof, TileFlag::Roof, 0);
        image.item(kInternal, TileFlag::Internal, 0);
        SetDrawHost(&host_);
        SetWorldHooks(&hooks_);
        MapManager::startup();
        PacketManager::startup();
        CObjectManager::startup();  // no "tiledata.mul" here: the tables start empty
        // Loaded after CObjectManager::startup, so the image's flags fill the tables that startup
        // left empty.
        TileData::Load(image.bytes.data(), image.bytes.size());
        CObjectManager::RegisterPackets();
        CObjectManager::EnterWorld(kPlayer, 400, kPlayerX, kPlayerY, 0, 2);
        // Cleared after entering the world, so each test sees only the text and dirty rectangles
        // it causes.
        hooks_.texts.clear();
        host_.dirty.clear();
    }
    // Besides shutting the managers down, puts back the static state (season, ceiling, terrain
    // cut) that would otherwise carry into the next test.
    void TearDown() override {
        CObjectManager::shutdown();
        PacketManager::UnregisterAll();
        MapManager::shutdown();
        MapManager::setWorld(nullptr);
        SetDrawHost(nullptr);
        SetWorldHooks(nullptr);
        TileData::Clear();
        CObjectManager::season = 0;
        MapManager::SetSeason(0);
        DrawMapThingie::ceiling = DrawMapThingie::kNoCeiling;
        DrawMapThingie::terrainCut = false;
    }

    // Hands the finished bytes to the packet manager as if they came in on sock_.
    void send(const Packet& p) {
        std::vector<uint8_t> bytes = p.done();
        PacketManager::Handle(sock_, bytes.data(), bytes.size());
    }
    // True when any line of the captured dialog trace contains the given text.
    bool logged(const std::string& part) const {
        for (const std::string& line : dialogs_.trace)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    static CDynamicObj* find(uint32_t serial) { return CObjectManager::FindObject(serial); }

    // Packet makers of the common packets.
    static Packet item(uint32_t serial, uint16_t graphic, int x, int y, int z = 0) {
        // The chained calls return a reference, so std::move is needed to move, not copy, the
        // temporary out.
        return std::move(Packet(0x1A).u32(serial).u16(graphic).u16(uint16_t(x)).u16(uint16_t(y)).u8(uint8_t(z)));
    }
    static Packet contained(uint32_t serial, uint16_t graphic, uint32_t container, int x = 10, int y = 10,
                            uint16_t amount = 1) {
        return std::move(Packet(0x25).u32(serial).u16(graphic).u8(0).u16(amount).u16(uint16_t(x)).u16(uint16_t(y))
                             .u32(container).u16(0));
    }
    static Packet mobile(uint8_t id, uint32_t serial, uint16_t body, int x, int y, int z = 0, uint8_t dir = 0,
                         uint8_t flags = 0) {
        // The caller picks the packet id, so one maker serves every mobile packet of this layout.
        Packet p(id);
        p.u32(serial).u16(body).u16(uint16_t(x)).u16(uint16_t(y)).u8(uint8_t(z)).u8(dir).u16(0).u8(flags).u8(1);
        return p;
    }

    platform::ManualClock clock_{1000};
    platform::CapturedDialogs dialogs_;
    // Declared after clock_ and dialogs_, so it is destroyed before the services it points at.
    std::unique_ptr<platform::ScopedServices> services_;
    RecordingHost host_;
    RecordingHooks hooks_;
    CClientSock sock_;
};

}  // namespace worldtest
