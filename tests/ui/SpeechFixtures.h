// Fixture of the speech line tests: an unconnected main socket that keeps what is sent, the
// speech line's hooks recording the local lines, and a small keyword table.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/App.h"
#include "core/Config.h"
#include "lang/LanguageManager.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketManager.h"
#include "ui/SpeechLine.h"
#include "ui/Targeting.h"

namespace speechtest {

using Bytes = std::vector<uint8_t>;

// Appends the parts in the order given, so the literal lists in the tests read in the same order
// as the bytes on the wire. An empty list gives empty bytes.
inline Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Copies one byte per char and adds no terminator. Callers append '\0' themselves where the packet
// wants one, as with the language code "enu".
inline Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }
// UTF-16, most significant byte first.
inline Bytes Utf16Be(const std::u16string& s) {
    Bytes out;
    for (char16_t c : s) {
        out.push_back(uint8_t(c >> 8));
        out.push_back(uint8_t(c));
    }
    return out;
}
// Most significant byte first, like Utf16Be. For example, Be16(690) gives {0x02, 0xB2}, the hue
// bytes seen in the speech packets.
inline Bytes Be16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
inline Bytes Be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }
// A variable packet: id, total length, body.
inline Bytes Variable(uint8_t id, const Bytes& body) {
    // The length counts the id byte and its own two bytes. For "hello", the 21-byte body gives 21
    // + 3 = 24, sent as 0x00 0x18.
    return Concat({{id}, Be16(uint16_t(body.size() + 3)), body});
}

// Each test starts from this one configuration: hue 690 and font 3 for speech, a spam limit of 30
// with an empty bucket, and the language "enu".
class SpeechTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The connection list and the packet registrations are reset before the fixture's socket
        // becomes the main socket. This keeps one test's handlers or socket from reaching the next
        // test.
        ConnectionList::Reset();
        PacketManager::UnregisterAll();
        ConnectionList::mainSocket = &socket;
        socket.plainSendFlag = 1;
        Config::SpamLimit = 30;
        Config::UnicodeSpeech = false;
        CApp::spamAllowance = 0;
        CApp::speechHue = 690;
        CApp::speechFont = 3;
        CApp::emoteHue = 549;
        CApp::emoteFont = 3;
        LanguageManager::setUserLanguageCodeString("enu");
        CInputWindow::startup();
        SpeechLineHooks h;
        // Local system lines land in local in the order shown; the hue is ignored.
        h.systemText = [this](const std::string& text, uint16_t) { local.push_back(text); };
        h.inGame = [] { return true; };
        h.modalGump = [] { return false; };
        h.playerBody = [this] { return body; };
        // Width is the character count times charWidth. With charWidth 10, 60 characters would
        // reach the 600-pixel limit, so the line stops at 59.
        h.lineWidth = [this](std::u16string_view line) { return int(line.size()) * charWidth; };
        h.gumpKey = [this](uint16_t key) { gumpKeys.push_back(key); };
        CInputWindow::SetHooks(h);
        Speech::SetKeywords({{"*bank*", 0x000}, {"*balance*", 0x001}, {"vendor buy", 0x010}, {"*buy", 0x011},
                             {"guards*", 0x020}, {"hail", 0x030}, {"*big*", 0x1234}});
        // Registration comes after UnregisterAll, so Receive reaches the speech line's prompt
        // handlers.
        CInputWindow::RegisterPackets();
    }
    // Puts back the statics a test may have changed, so a test that raises the spam bucket or
    // turns on Unicode speech leaves no trace.
    void TearDown() override {
        CInputWindow::shutdown();
        Targeting::End();
        PacketManager::UnregisterAll();
        ConnectionList::mainSocket = nullptr;
        Config::SpamLimit = 30;
        Config::UnicodeSpeech = false;
        CApp::spamAllowance = 0;
    }

    void Type(const std::u16string& text) {
        for (char16_t c : text) CInputWindow::HandleChar(c);
    }
    void Say(const std::u16string& text) {
        Type(text);
        // Character 13 is the Enter that sends the typed line.
        CInputWindow::HandleChar(13);
    }
    // The bytes sent since the last call.
    Bytes Sent() {
        // The socket keeps everything ever sent; taken marks how much earlier calls already
        // returned.
        Bytes out(socket.SendBuffer() + taken, socket.SendBuffer() + socket.SendLength());
        taken = socket.SendLength();
        return out;
    }
    // Feeds the bytes in as if they came from the server on the main socket.
    void Receive(const Bytes& packet) { PacketManager::Handle(socket, packet.data(), packet.size()); }

    // 0xAD plain, as the request table lays it out.
    static Bytes PlainSpeech(uint8_t mode, uint16_t hue, uint16_t font, const std::u16string& text) {
        // The text ends in a two-byte zero, unlike the Unicode prompt reply, which has none.
        return Variable(0xAD, Concat({{mode}, Be16(hue), Be16(font), Ascii(std::string("enu") + '\0'),
                                      Utf16Be(text), {0, 0}}));
    }

    CClientSock socket;
    size_t taken = 0;
    std::vector<std::string> local;
    std::vector<uint16_t> gumpKeys;
    // This is what the playerBody hook returns; the staff-command test replaces it.
    uint16_t body = 400;
    int charWidth = 4;
};

}  // namespace speechtest
