// Arbitrary speech and localized-message packets (0x1C, 0xAE, 0xC1, 0xCC) through the
// dispatcher to the incoming-text handlers, with a speaker that exists and one that does not:
// each input is a run of packets (an id picked from the text ids, a length, the body bytes).
// Handlers must refuse what does not fit, never read out of bounds, and keep the journal and
// the barks bounded; barks and the journal are cleared after each input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/MapManager.h"
#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "render/TextManager.h"
#include "ui/GumpManager.h"
#include "ui/IncomingText.h"
#include "world/ObjectManager.h"

namespace {

constexpr uint32_t kPlayer = 0x100;
constexpr uint8_t kIds[] = {0x1C, 0xAE, 0xC1, 0xCC};

struct Setup {
    platform::SilentDialogs dialogs;
    platform::ManualClock clock{1000};
    CClientSock sock;
    Setup() {
        platform::Services s = platform::Current();
        s.dialogs = &dialogs;
        s.clock = &clock;
        platform::Current() = s;
        MapManager::startup();
        PacketManager::startup();
        CObjectManager::startup();
        CGumpManager::startup();
        IncomingText::RegisterPackets();
        CObjectManager::EnterWorld(kPlayer, 400, 1000, 1000, 0, 0);
    }
    ~Setup() {
        CGumpManager::shutdown();
        TextManager::shutdown();
        CObjectManager::shutdown();
        PacketManager::shutdown();
        MapManager::shutdown();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    size_t at = 0;
    std::vector<uint8_t> packet;
    while (at + 3 <= size) {
        const uint8_t id = kIds[data[at] % std::size(kIds)];
        // Lengths reach past the fixed 0xCC header now and then.
        size_t n = size_t(data[at + 1]) | (size_t(data[at + 2] & 7) << 8);
        at += 3;
        n = std::min(n, size - at);
        packet.assign(3, 0);
        packet[0] = id;
        packet.insert(packet.end(), data + at, data + at + n);
        at += n;
        // The serial field: the player now and then, so the bark goes over an object.
        if (packet.size() >= 7 && (packet[3] & 1)) {
            packet[3] = 0, packet[4] = 0, packet[5] = 1, packet[6] = 0;
        }
        packet[1] = uint8_t(packet.size() >> 8);
        packet[2] = uint8_t(packet.size());
        PacketManager::Handle(setup.sock, packet.data(), packet.size());
    }
    if (TextManager::Entries().size() > Journal::kEntries) __builtin_trap();
    CGumpManager::shutdown();
    CGumpManager::startup();
    TextManager::shutdown();
    return 0;
}
