// Request layouts of the login sequence and of character selection, and the client record.
#include <gtest/gtest.h>

#include <functional>

#include "net/ClientSock.h"
#include "net/login/HardwareProfile.h"
#include "net/login/LoginRequests.h"

namespace {

std::vector<uint8_t> Bytes(const CClientSock& s) { return {s.SendBuffer(), s.SendBuffer() + s.SendLength()}; }

uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}
uint16_t Be16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] << 8 | b[at + 1]); }

TEST(LoginRequestsTest, ClientRecordCarriesTheMapMaskAndTheLoginCount) {
    ClientRecord r = BuildClientRecord(0x0203, 0x01020304, true);
    ClientRecord expected{};
    expected[5] = 0x03;
    expected[6] = 0x02;
    expected[10] = 1;
    expected[11] = 2;
    expected[12] = 3;
    expected[13] = 4;
    EXPECT_EQ(r, expected);
    ClientRecord side = BuildClientRecord(0x0203, 77, false);
    expected[10] = expected[11] = expected[12] = expected[13] = 0;
    EXPECT_EQ(side, expected);
}

TEST(LoginRequestsTest, EachRequestHasItsLength) {
    struct Case {
        const char* name;
        std::function<bool(CClientSock*)> send;
        size_t length;
    } cases[] = {
        {"0x80", [](CClientSock* s) { return LoginRequests::AccountLogin(s, "acct", "pw", 9); }, 62},
        {"0xA0", [](CClientSock* s) { return LoginRequests::SelectServer(s, 1); }, 3},
        {"0x91", [](CClientSock* s) { return LoginRequests::GameServerLogin(s, 5, "acct", "pw"); }, 65},
        {"0x01", [](CClientSock* s) { return LoginRequests::DisconnectNotice(s); }, 5},
        {"0x5D", [](CClientSock* s) { return LoginRequests::PlayCharacter(s, "n", ClientRecord{}, 2, 3); }, 73},
        {"0x00", [](CClientSock* s) { return LoginRequests::CreateCharacter(s, {}, ClientRecord{}, 1, 0, 0, 0); }, 104},
        {"0x83", [](CClientSock* s) { return LoginRequests::DeleteCharacter(s, 1, 2); }, 39},
        {"0xA7", [](CClientSock* s) { return LoginRequests::TipRequest(s, 4); }, 4},
        {"0xBB", [](CClientSock* s) { return LoginRequests::AccountIdentification(s, 4); }, 9},
        {"0xBD", [](CClientSock* s) { return LoginRequests::ClientVersion(s, "1.0.0"); }, 9},
        {"0xBE", [](CClientSock* s) { return LoginRequests::VersionAnswer(s, 7, "1.0.0"); }, 13},
        {"0xA4", [](CClientSock* s) { return HardwareReport::Send(s, HardwareProfile{}); }, 149},
    };
    for (auto& c : cases) {
        CClientSock s;
    s.plainSendFlag = 1;  // the bytes as built, without the editing server's keystream
        ASSERT_TRUE(c.send(&s)) << c.name;
        EXPECT_EQ(s.SendLength(), c.length) << c.name;
    }
}

TEST(LoginRequestsTest, AccountLoginAndGameServerLoginFields) {
    CClientSock s;
    s.plainSendFlag = 1;  // the bytes as built, without the editing server's keystream
    LoginRequests::AccountLogin(&s, "account", "secret", 0xAB);
    LoginRequests::GameServerLogin(&s, 0x11223344, "account", "secret");
    auto b = Bytes(s);
    ASSERT_EQ(b.size(), 62u + 65u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[1])), "account");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[31])), "secret");
    EXPECT_EQ(b[61], 0xAB);
    EXPECT_EQ(Be32(b, 63), 0x11223344u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[67])), "account");
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[97])), "secret");
}

TEST(LoginRequestsTest, CreateCharacterLayout) {
    CharacterChoices c;
    c.name = "Ayla";
    c.female = true;
    c.strength = 30;
    c.dexterity = 25;
    c.intelligence = 25;
    c.skills[0] = 1, c.skills[1] = 2, c.skills[2] = 3;
    c.skillValues[0] = 50, c.skillValues[1] = 30, c.skillValues[2] = 20;
    c.skinHue = 1000, c.hairStyle = 0x203B, c.hairHue = 1100, c.facialHairStyle = 0x2040, c.facialHairHue = 5;
    c.shirtHue = 7, c.pantsHue = 8;
    CClientSock s;
    s.plainSendFlag = 1;  // the bytes as built, without the editing server's keystream
    ClientRecord r = BuildClientRecord(3, 6, true);
    ASSERT_TRUE(LoginRequests::CreateCharacter(&s, c, r, 0x05, 1, 2, 0x7F000001));
    auto b = Bytes(s);
    ASSERT_EQ(b.size(), 104u);
    EXPECT_EQ(Be32(b, 1), 0xEDEDEDEDu);
    EXPECT_EQ(Be16(b, 5), 0xFFFF);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&b[10])), "Ayla");
    EXPECT_EQ(b[45], 3);   // map mask in the record (40 + 5)
    EXPECT_EQ(b[53], 6);   // login count, last byte (40 + 13)
    EXPECT_EQ(b[70], 1);   // female
    EXPECT_EQ(b[71], 30);
    EXPECT_EQ(b[74], 1);
    EXPECT_EQ(b[75], 50);
    EXPECT_EQ(Be16(b, 80), 1001);
    EXPECT_EQ(Be16(b, 82), 0x203B);
    EXPECT_EQ(Be16(b, 84), 1101);
    EXPECT_EQ(Be16(b, 86), 0);  // a female character has no facial hair
    EXPECT_EQ(Be16(b, 88), 6);
    EXPECT_EQ(b[90], 0x05);
    EXPECT_EQ(b[91], 1);
    EXPECT_EQ(Be32(b, 92), 2u);
    EXPECT_EQ(Be32(b, 96), 0x7F000001u);
    EXPECT_EQ(Be16(b, 100), 8);
    EXPECT_EQ(Be16(b, 102), 9);
}

TEST(LoginRequestsTest, DeleteSendsNoPassword) {
    CClientSock s;
    s.plainSendFlag = 1;  // the bytes as built, without the editing server's keystream
    LoginRequests::DeleteCharacter(&s, 3, 0x0A000001);
    auto b = Bytes(s);
    ASSERT_EQ(b.size(), 39u);
    for (size_t i = 1; i <= 30; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(Be32(b, 31), 3u);
    EXPECT_EQ(Be32(b, 35), 0x0A000001u);
}

}  // namespace
