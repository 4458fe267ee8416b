// Request layouts of the login sequence and of character selection, and the client record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/ClientSock.h"
#include "net/login/HardwareProfile.h"
#include "net/login/LoginRequests.h"

namespace {

// Checks the byte layout of each login request against bytes written out by hand. For each case, a
// fresh CClientSock with plain sending set builds one request, and Bytes copies its unsent buffer
// for comparison. The expected side is assembled from cat, text, zeros and the fixed kRecordBytes,
// so a change in the writer shows up as a mismatch rather than being echoed back.
// BuildClientRecord is checked on its own first, since the play and create requests embed its
// thirty bytes.
std::vector<uint8_t> Bytes(const CClientSock& s) { return {s.SendBuffer(), s.SendBuffer() + s.SendLength()}; }

TEST(LoginRequestsTest, ClientRecordCarriesTheMapMaskAndTheLoginCount) {
    // The map mask 0x0203 goes low byte first at offsets 5 and 6, while the count 0x01020304 is
    // big-endian at 10 to 13. Every other byte is zero.
    ClientRecord r = BuildClientRecord(0x0203, 0x01020304, true);
    ClientRecord expected{};
    expected[5] = 0x03;
    expected[6] = 0x02;
    expected[10] = 1;
    expected[11] = 2;
    expected[12] = 3;
    expected[13] = 4;
    EXPECT_EQ(r, expected);
    // With the last argument false the count is left out, so 77 never appears and bytes 10 to 13
    // stay zero.
    ClientRecord side = BuildClientRecord(0x0203, 77, false);
    expected[10] = expected[11] = expected[12] = expected[13] = 0;
    EXPECT_EQ(side, expected);
}

// The bytes each request must carry, written out from the request tables of the login,
// character and hardware-report layouts: integers most significant byte first, text fields
// zero-padded to their width. Nothing here comes from the client's writer.
std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
std::vector<uint8_t> text(const std::string& s, size_t width) {
    std::vector<uint8_t> b(s.begin(), s.end());
    // resize pads with zeros up to width and would also cut a longer string down to width.
    b.resize(width, 0);
    return b;
}
std::vector<uint8_t> zeros(size_t n) { return std::vector<uint8_t>(n, 0); }

// Client record with map mask 0x0203 and login count 0x01020304: mask low byte at 5, high
// byte at 6, the count big-endian at 10-13.
const std::vector<uint8_t> kRecordBytes = {0, 0, 0, 0, 0, 0x03, 0x02, 0, 0, 0, 0x01, 0x02, 0x03, 0x04,
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Hues are given unmodified, because the create layout expects each hue plus one: skin 0x03E8 is
// sent as 0x03E9, and pants 0x01FF as 0x0200.
CharacterChoices sampleChoices() {
    CharacterChoices c;
    c.name = "Ayla";
    c.female = false;
    c.strength = 30, c.dexterity = 25, c.intelligence = 20;
    c.skills[0] = 1, c.skills[1] = 2, c.skills[2] = 40;
    c.skillValues[0] = 50, c.skillValues[1] = 30, c.skillValues[2] = 20;
    c.skinHue = 0x03E8, c.hairStyle = 0x203B, c.hairHue = 0x044C, c.facialHairStyle = 0x2040, c.facialHairHue = 0x0005;
    c.shirtHue = 0x0007, c.pantsHue = 0x01FF;
    return c;
}

// 0x7D00 is 32000 MB. The bias -60 is expected as FF FF FF C4, its signed 32-bit form.
HardwareProfile sampleProfile() {
    HardwareProfile p;
    p.processorType = 4;
    p.processorClock = 0x02BC;  // 700 MHz
    p.nProcessors = 8;
    p.szVideoCardDescrip1 = "amdgpu";
    p.szVideoCardDescrip2 = "i915";
    p.szModemManufacturer = "Acme";
    p.szModemDescrip = "V.90";
    p.totalRAMInMB = 0x7D00;
    p.largestPartitionInMB = 0xFFFF;
    p.timeZoneBias = -60;  // one hour east of UTC
    return p;
}

TEST(LoginRequestsTest, EachRequestCarriesItsFieldsByteForByte) {
    struct Case {
        const char* name;
        std::function<bool(CClientSock*)> send;
        std::vector<uint8_t> expected;
    };
    // Produces the same thirty bytes as kRecordBytes, which the play and create cases expect.
    const ClientRecord record = BuildClientRecord(0x0203, 0x01020304, true);
    HardwareProfile fastClock = sampleProfile();
    // 751 is one above 750, so the clock field must go out as zero. The 40-character adapter text
    // must be cut to its 32-byte field.
    fastClock.processorClock = 751;
    fastClock.szVideoCardDescrip1 = std::string(40, 'v');  // longer than its field
    // Variable-size requests carry, after the id, a two-byte length that counts the whole packet.
    // For 0xBD that is 3 header bytes plus "1.2.3" and its zero, 9 in all. 0xBE adds a four-byte
    // value, making 13. 0xBB repeats its value twice.
    const Case cases[] = {
        {"0x80 account login", [](CClientSock* s) { return LoginRequests::AccountLogin(s, "alice", "s3cret", 0xAB); },
         cat({{0x80}, text("alice", 30), text("s3cret", 30), {0xAB}})},
        {"0xA0 select server", [](CClientSock* s) { return LoginRequests::SelectServer(s, 0x0102); }, {0xA0, 0x01, 0x02}},
        {"0x91 game server login",
         [](CClientSock* s) { return LoginRequests::GameServerLogin(s, 0x11223344, "alice", "s3cret"); },
         cat({{0x91, 0x11, 0x22, 0x33, 0x44}, text("alice", 30), text("s3cret", 30)})},
        {"0x01 disconnect notice", [](CClientSock* s) { return LoginRequests::DisconnectNotice(s); },
         {0x01, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"0x5D play character",
         [&](CClientSock* s) { return LoginRequests::PlayCharacter(s, "Ayla", record, 3, 0xC0A80002); },
         cat({{0x5D, 0xED, 0xED, 0xED, 0xED}, text("Ayla", 30), kRecordBytes, {0, 0, 0, 3}, {0xC0, 0xA8, 0x00, 0x02}})},
        {"0x00 create character",
         [&](CClientSock* s) {
             // Server index 0x05 is expected only as its low byte at 90, city 7 at 91, and slot 2
             // as four big-endian bytes at 92 to 95.
             return LoginRequests::CreateCharacter(s, sampleChoices(), record, 0x05, 7, 2, 0x7F000001);
         },
         cat({{0x00, 0xED, 0xED, 0xED, 0xED, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
              text("Ayla", 30),
              kRecordBytes,
              {0,                           // 70 male
               30, 25, 20,                  // 71-73 strength, dexterity, intelligence
               1, 50, 2, 30, 40, 20,        // 74-79 skill pairs
               0x03, 0xE9,                  // 80-81 skin hue + 1
               0x20, 0x3B,                  // 82-83 hair style
               0x04, 0x4D,                  // 84-85 hair hue + 1
               0x20, 0x40,                  // 86-87 facial hair style
               0x00, 0x06,                  // 88-89 facial hair hue + 1
               0x05,                        // 90 server index low byte
               7,                           // 91 city index
               0, 0, 0, 2,                  // 92-95 slot
               0x7F, 0, 0, 1,               // 96-99 address
               0x00, 0x08,                  // 100-101 shirt hue + 1
               0x02, 0x00}})},              // 102-103 pants hue + 1
        {"0x00 create female, no city",
         [&](CClientSock* s) {
             CharacterChoices c = sampleChoices();
             c.female = true;
             // Server 0xFE and city 255 fill their single-byte fields. With female set, the facial
             // hair style goes out as zero while its hue is still sent plus one.
             return LoginRequests::CreateCharacter(s, c, record, 0xFE, 255, 4, 0x0A000001);
         },
         cat({{0x00, 0xED, 0xED, 0xED, 0xED, 0xFF, 0xFF, 0xFF, 0xFF, 0x00},
              text("Ayla", 30),
              kRecordBytes,
              {1, 30, 25, 20, 1, 50, 2, 30, 40, 20, 0x03, 0xE9, 0x20, 0x3B, 0x04, 0x4D,
               0x00, 0x00,  // a female character has no facial hair style
               0x00, 0x06, 0xFE, 0xFF, 0, 0, 0, 4, 0x0A, 0, 0, 1, 0x00, 0x08, 0x02, 0x00}})},
        {"0x83 delete character",
         [](CClientSock* s) { return LoginRequests::DeleteCharacter(s, 3, 0x0A000001); },
         cat({{0x83}, zeros(30), {0, 0, 0, 3, 0x0A, 0, 0, 1}})},
        {"0xA7 tip request", [](CClientSock* s) { return LoginRequests::TipRequest(s, 0x0104); }, {0xA7, 0x01, 0x04, 0x01}},
        {"0xBB account identification",
         [](CClientSock* s) { return LoginRequests::AccountIdentification(s, 0x00012345); },
         {0xBB, 0x00, 0x01, 0x23, 0x45, 0x00, 0x01, 0x23, 0x45}},
        {"0xBD client version", [](CClientSock* s) { return LoginRequests::ClientVersion(s, "1.2.3"); },
         {0xBD, 0x00, 0x09, '1', '.', '2', '.', '3', 0}},
        {"0xBE version answer",
         [](CClientSock* s) { return LoginRequests::VersionAnswer(s, 0xCAFEF00D, "1.2.3"); },
         {0xBE, 0x00, 0x0D, 0xCA, 0xFE, 0xF0, 0x0D, '1', '.', '2', '.', '3', 0}},
        {"0xA4 system information",
         [](CClientSock* s) { return HardwareReport::Send(s, sampleProfile()); },
         cat({{0xA4, 4, 0x02, 0xBC, 8},
              text("amdgpu", 32),
              text("i915", 32),
              text("Acme", 32),
              text("V.90", 32),
              {0x7D, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC4},
              zeros(8)})},
        {"0xA4 clock above 750, long adapter text",
         [&](CClientSock* s) { return HardwareReport::Send(s, fastClock); },
         cat({{0xA4, 4, 0x00, 0x00, 8},
              text(std::string(32, 'v'), 32),
              text("i915", 32),
              text("Acme", 32),
              text("V.90", 32),
              {0x7D, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xC4},
              zeros(8)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new socket per case keeps each buffer holding exactly one request, so the whole buffer
        // must equal the expected bytes.
        CClientSock s;
        s.plainSendFlag = 1;  // the bytes as built, without the editing server's keystream
        // A false return from the send function stops this case before any comparison.
        ASSERT_TRUE(c.send(&s));
        EXPECT_EQ(Bytes(s), c.expected);
    }
}

}  // namespace
