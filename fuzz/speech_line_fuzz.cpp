// Arbitrary text prompts (0x9A, 0xC2) and typed characters through the speech line: each
// input is a run of items, either a prompt packet of any length or a run of characters
// (Enter and Escape included), with the speech going to an unconnected socket and through
// the spam limiter. The line must stay within its limits and nothing may read out of bounds.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/App.h"
#include "core/Config.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketManager.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"
#include "ui/SpeechLine.h"

namespace {

struct Setup {
    platform::SilentDialogs dialogs;
    platform::ManualClock clock{1000};
    Setup() {
        platform::Services s = platform::Current();
        s.dialogs = &dialogs;
        s.clock = &clock;
        platform::Current() = s;
        PacketManager::startup();
        CInputWindow::startup();
        CInputWindow::RegisterPackets();
        Speech::SetKeywords({{"*bank*", 1}, {"hail", 2}, {"guards*", 3}, {"*buy", 4}, {"**", 5}, {"*", 6}});
    }
    ~Setup() {
        CInputWindow::shutdown();
        ConnectionList::mainSocket = nullptr;
        PacketManager::shutdown();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    // A fresh socket for every input, so its send buffer never fills.
    CClientSock sock;
    sock.plainSendFlag = 1;
    ConnectionList::mainSocket = &sock;
    CInputWindow::startup();
    CApp::spamAllowance = 0;
    Config::UnicodeSpeech = size > 0 && (data[0] & 1);
    size_t pos = size > 0 ? 1 : 0;
    while (pos + 2 <= size) {
        const uint8_t kind = data[pos];
        size_t n = std::min<size_t>(data[pos + 1], size - pos - 2);
        const uint8_t* body = data + pos + 2;
        pos += 2 + n;
        if (kind & 1) {
            // A prompt packet: its id, a length field that may lie, and the bytes.
            std::vector<uint8_t> packet{uint8_t(kind & 2 ? 0xC2 : 0x9A), uint8_t((n + 3) >> 8), uint8_t(n + 3)};
            packet.insert(packet.end(), body, body + n);
            PacketManager::Handle(sock, packet.data(), packet.size());
        } else {
            for (size_t i = 0; i + 1 < n; i += 2) CInputWindow::HandleChar(char16_t(body[i] | body[i + 1] << 8));
            if (kind & 2) CInputWindow::HandleKey('Q', true, false);
        }
        if (CInputWindow::Text().size() > CInputWindow::kMaxLength) std::abort();
        if (Speech::Queue().size() > Speech::kMaxQueued) std::abort();
        if (kind & 4) {
            CApp::spamAllowance = 0;
            Speech::ReleaseQueued();
        }
    }
    Speech::ClearQueue();
    ConnectionList::mainSocket = nullptr;
    return 0;
}
