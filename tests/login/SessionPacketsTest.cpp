// The session's packet handlers and window operations, driven with server packets handed
// to the connections and recording windows: refusals and their next states, the shard list,
// the character list with play, create and delete, the login confirmation with the requests
// that follow it, and the small session packets.
#include <gtest/gtest.h>

#include <algorithm>

#include "LoginTestEnv.h"
#include "net/login/WebAddress.h"

namespace {

using zntest::LoginEnv;

// One character slot as written into a character list. A slot written with an empty name counts as
// free, so {"", ""} marks an empty slot throughout these tests.
struct SlotSpec {
    const char* name;
    const char* password;
};

// Builds the character list packet: a count byte equal to slots.size(), then five name/password
// pairs of 30 bytes each, then a city count with an index byte, the city name and the fixed area
// "Area" (31 bytes each) per city. With three slots the count byte is 3, and slots 3 and 4 are
// written as empty text.
CPacketWriter CharacterList(const std::vector<SlotSpec>& slots, const std::vector<std::pair<uint8_t, const char*>>& cities) {
    CPacketWriter w(0xA9);
    w.Put8(uint8_t(slots.size()));
    // The loop runs five times whatever the count, because the packet carries five slot records;
    // slots past slots.size() are padded with empty text.
    for (size_t i = 0; i < 5; ++i) {
        w.PutText(i < slots.size() ? slots[i].name : "", 30);
        w.PutText(i < slots.size() ? slots[i].password : "", 30);
    }
    w.Put8(uint8_t(cities.size()));
    for (auto& c : cities) {
        w.Put8(c.first);
        w.PutText(c.second, 31);
        // The fixed area is why the windows show a city as "<name>: Area".
        w.PutText("Area", 31);
    }
    return w;
}

// A packet of an id and one value byte. It carries the denial (0x82), refusal (0x53) and
// delete-answer (0x85) codes in these tests.
CPacketWriter Byte(uint8_t id, uint8_t value) {
    CPacketWriter w(id);
    w.Put8(value);
    return w;
}

// Writes the serial, six zero bytes, x 100, y 200, z as the 16-bit pattern of -3, then bytes 4 and
// 9. The confirmation test reads these back from the record state as x 100, y 200, z32 -3,
// direction 4 and serverByte 9.
CPacketWriter LoginConfirm(uint32_t serial) {
    CPacketWriter w(0x1B);
    w.Put32(serial);
    w.PutZeros(6);
    w.Put16(100);
    w.Put16(200);
    w.Put16(uint16_t(-3));
    w.Put8(4);
    w.Put8(9);
    return w;
}

// A tip or notice (0xA6) of a kind, with its number and text.
CPacketWriter Tip(uint8_t kind, const std::string& text, uint32_t number = 7) {
    // The text follows its 16-bit length with no terminator, so its end is known only from that
    // length field.
    CPacketWriter w(0xA6);
    w.Put8(kind);
    w.Put32(number);
    w.Put16(uint16_t(text.size()));
    w.PutBytes(text.data(), text.size());
    return w;
}

// Reads four bytes at `at` as a big-endian value; for example, 00 00 00 01 gives 1. The caller
// must keep at + 3 inside the vector.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The tests use the session, recording windows and Receive/Sent helpers that this fixture inherits
// from LoginEnv.
class SessionPacketsTest : public LoginEnv {
protected:
    // ConnectionList::mainSocket is read on each call, so tests that reset the list and create a
    // new main socket still get the current one.
    CClientSock* main() { return ConnectionList::mainSocket; }
    // Feeds a character list to the session as if the server had sent it; cities default to none.
    void OpenListWith(const std::vector<SlotSpec>& slots, const std::vector<std::pair<uint8_t, const char*>>& cities = {}) {
        auto w = CharacterList(slots, cities);
        Receive(w);
    }
};

// Each case starts from fresh recording windows and rebuilds the state the denial meets: the login
// window is open, made inactive, and covered by the verification status. A case with text must
// show exactly one message starting with it and keep the login inactive until OK is pressed.
// Reason 254 shows nothing. "OpenLogin " is counted twice when the denial returns to login: once
// from OpenLoginWindow and once from the return.
TEST_F(SessionPacketsTest, LoginDeniedShowsItsTextAndGoesOnAsTheTableSays) {
    struct Case {
        uint8_t reason;
        const char* text;  // "" for none
        bool returnsToLogin;
    } cases[] = {
        {0, "Either the Account Name or Password you provided were incorrect.  If this is a new account your account "
            "may not be active yet.  Please try again shortly.", true},
        {1, "Someone is already using this account.", false},
        {2, "Your account has been blocked.", false},
        {3, "Your account credentials are invalid. Check your user ID and password and try again.", false},
        {254, "", false},
        {9, "There is some problem communicating with Kelvast. Please restart Velmar Online and try again.", true},
    };
    for (auto& c : cases) {
        windows = RecordingLoginWindows{};
        session->OpenLoginWindow();
        windows.SetLoginActive(false);
        windows.OpenStatus(LoginWindowKind::Login, "Verifying Account... ", true);
        auto w = Byte(0x82, c.reason);
        Receive(w);
        EXPECT_FALSE(windows.statusOpen) << int(c.reason);
        if (*c.text) {
            ASSERT_EQ(windows.messages.size(), 1u) << int(c.reason);
            // Comparing rfind(text, 0) with 0 is a prefix match, so the message may carry more
            // text after the expected start.
            EXPECT_EQ(windows.messages[0].text.rfind(c.text, 0), 0u) << windows.messages[0].text;
            EXPECT_FALSE(windows.loginActive);
            windows.PressOk();
        } else {
            EXPECT_TRUE(windows.messages.empty());
        }
        EXPECT_TRUE(windows.loginActive) << int(c.reason);
        EXPECT_EQ(std::count(windows.calls.begin(), windows.calls.end(), "OpenLogin "), c.returnsToLogin ? 2 : 1)
            << int(c.reason);
    }
}

// With a character list open, every refusal shows its text over the list. Reason 2 adds a
// "Playing..." line. Each refusal also closes the creation window and keeps the list.
TEST_F(SessionPacketsTest, LoginRefusedTextsOverTheCharacterList) {
    struct Case {
        uint8_t reason;
        const char* text;
    } cases[] = {
        {0, "Incorrect password."},
        {2, "This character already exists.\nPlaying..."},
        {5, "Another character from this account is currently online in this world.  You must either log in as that "
            "character or wait for it to time out."},
        {6, "An error has occurred in the synchronization between the login servers and this world.  Please close your "
            "client and try again."},
        {7, "You have been idle for too long.  If you do not do anything in the next minute, you will be logged out."},
        {4, "The client could not attach to the game server. It must have been taken down, please wait a few minutes "
            "and try again."},
    };
    OpenListWith({{"Alpha", ""}});
    for (auto& c : cases) {
        windows.messages.clear();
        // Creation is marked open before each refusal so the test can see the refusal close it.
        windows.creationOpen = true;
        auto w = Byte(0x53, c.reason);
        Receive(w);
        ASSERT_EQ(windows.messages.size(), 1u);
        EXPECT_EQ(windows.messages[0].text, c.text);
        EXPECT_EQ(windows.messages[0].owner, LoginWindowKind::CharacterList);
        EXPECT_FALSE(windows.creationOpen);
        EXPECT_TRUE(windows.characterListExists);
    }
}

// Without a character list, the refusal message belongs to the login window. Although the texts
// say "Closing...", pressing OK reopens login, and the title stays empty.
TEST_F(SessionPacketsTest, LoginRefusedWithoutCharacterListReturnsToLoginAndNeverEndsTheProcess) {
    struct Case {
        uint8_t reason;
        const char* text;
    } cases[] = {
        {0, "You entered an incorrect password.  Closing..."},
        {1, "Character does not exist.\n Closing..."},
    };
    for (auto& c : cases) {
        windows = RecordingLoginWindows{};
        auto w = Byte(0x53, c.reason);
        Receive(w);
        ASSERT_EQ(windows.LastMessage(), c.text);
        EXPECT_EQ(windows.messages[0].owner, LoginWindowKind::Login);
        windows.PressOk();
        EXPECT_TRUE(windows.loginOpen) << int(c.reason);
        EXPECT_EQ(windows.title, "");
    }
}

// Reason 1 with a list open removes the selected entry and clears that slot in the session. The
// selection moves up one, but not below zero: selected 0 stays 0, and selected 2 becomes 1.
TEST_F(SessionPacketsTest, CharacterGoneRemovesTheSelectedEntryAndMovesTheSelectionUp) {
    struct Case {
        int selected, after;
    } cases[] = {{0, 0}, {2, 1}};
    for (auto& c : cases) {
        windows = RecordingLoginWindows{};
        OpenListWith({{"A", ""}, {"B", ""}, {"C", ""}});
        windows.selectedSlot = c.selected;
        auto w = Byte(0x53, 1);
        Receive(w);
        EXPECT_EQ(windows.LastMessage(), "This character does not exist anymore.  You will have to recreate it.");
        EXPECT_EQ(windows.characters.count(c.selected), 0u);
        EXPECT_EQ(windows.selectedSlot, c.after);
        EXPECT_TRUE(session->Characters()[size_t(c.selected)].name.empty());
    }
}

// The count field 0x0100 has a low byte of zero, so the list counts as empty: the servers-down
// message appears, no list opens and no connection is expected. The leading byte 3 still becomes
// Config::NextLoginKey.
TEST_F(SessionPacketsTest, ServerCountUsesOnlyItsLowByte) {
    session->OpenLoginWindow();
    CPacketWriter w(0xA8);
    w.Put8(3);
    w.Put16(0x0100);
    Receive(w);
    EXPECT_EQ(windows.LastMessage(),
              "The Velmar Online servers are currently down.  Please try again in a few moments.");
    EXPECT_FALSE(windows.serverListOpen);
    EXPECT_FALSE(ConnectionList::connectionExpected);
    EXPECT_EQ(Config::NextLoginKey, 3);
}

// LastServerID 4 preselects the entry with index 4. Rows sort by the zone byte, so the zone-50
// entry ends last. The login window stays inactive while the list is open.
TEST_F(SessionPacketsTest, ServerListOpensSortedWithThePreselectedEntry) {
    Config::LastServerID = 4;
    session->OpenLoginWindow();
    CPacketWriter w(0xA8);
    w.Put8(0);
    w.Put16(3);
    const struct {
        uint16_t index;
        const char* name;
        int8_t zone;
    } entries[] = {{2, "Far", 50}, {4, "Near", 0}, {0x00FF, "Odd", 0}};
    for (auto& e : entries) {
        w.Put16(e.index);
        w.PutText(e.name, 32);
        w.Put8(10);
        w.Put8(uint8_t(e.zone));
        w.Put32(0x7F000001);
    }
    Receive(w);
    ASSERT_TRUE(windows.serverListOpen);
    ASSERT_EQ(windows.rows.size(), 3u);
    EXPECT_EQ(windows.rows[2].name, "Far");  // time zone 50 last
    EXPECT_EQ(windows.rows[windows.preselected].name, "Near");
    EXPECT_FALSE(windows.loginActive);

    // Selecting index 4 stores the shard name and LastServerID, closes the list, and sends 0xA0
    // followed by the index as the two bytes 00 04.
    session->SelectServer(4);
    EXPECT_EQ(CApp::shardName, "Near");
    EXPECT_EQ(Config::LastServerID, 4);
    EXPECT_FALSE(windows.serverListOpen);
    auto sent = Sent(main());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), (std::vector<uint8_t>{0xA0, 0x00, 0x04}));
}

// When every slot is empty, creation opens at once instead of the list, and each city keeps its
// index with "name: Area" text.
TEST_F(SessionPacketsTest, AnEmptyCharacterListStartsTheCreation) {
    OpenListWith({{"", ""}, {"", ""}}, {{7, "Eldmarch"}, {9, "Eastgate"}});
    EXPECT_TRUE(windows.creationOpen);
    EXPECT_FALSE(windows.characterListShown);
    ASSERT_EQ(windows.cities.size(), 2u);
    EXPECT_EQ(windows.cities[0].text, "Eldmarch: Area");
    EXPECT_EQ(windows.cities[1].index, 9);
}

// Checks run in order: name length ("X" is too short), then the name's characters (a digit, a
// double space, a leading space, punctuation), then the three skills being distinct. Nothing is
// sent while any check fails.
TEST_F(SessionPacketsTest, CreationTakesTheLowestFreeSlotAndTheFirstCity) {
    OpenListWith({{"A", ""}, {"", ""}, {"C", ""}}, {{7, "Eldmarch"}, {9, "Eastgate"}});
    ASSERT_TRUE(windows.characterListShown);
    CharacterChoices c;
    c.skills[0] = 1, c.skills[1] = 2, c.skills[2] = 3;
    c.name = "X";
    session->CreateCharacter(c);
    EXPECT_EQ(windows.LastMessage(), "Your character name is too short.");
    for (const char* refused : {"Br1n", "Bryn  Ash", " Bryn", "Bryn!"}) {
        c.name = refused;
        windows.messages.clear();
        session->CreateCharacter(c);
        EXPECT_EQ(windows.LastMessage(), "Unacceptable name.") << refused;
    }
    c.name = "Bryn";
    c.skills[2] = 1;
    session->CreateCharacter(c);
    EXPECT_EQ(windows.LastMessage(), "You must have three unique skills chosen!");
    EXPECT_TRUE(SentIds(main()).empty());

    c.skills[2] = 3;
    // With a city of -1, the session takes the first city, index 7, at byte 91. Slot 1, the lowest
    // free slot, goes at bytes 92 to 95 of the 104-byte record.
    c.city = -1;
    // The login count is captured first because creating a character raises it by one and writes
    // the new value into the record at byte 50.
    const int logins = Config::ClientLogin;
    session->CreateCharacter(c);
    auto sent = Sent(main());
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 104u);
    EXPECT_EQ(sent[0][91], 7);                 // the first city's index
    EXPECT_EQ(Be32(sent[0], 92), 1u);          // lowest free slot
    EXPECT_EQ(Be32(sent[0], 50), uint32_t(logins + 1));  // login count in the record
    EXPECT_EQ(Config::ClientLogin, logins + 1);
    EXPECT_EQ(CApp::name, "Bryn");
    EXPECT_EQ(CApp::speechHue, 90);
    EXPECT_EQ(CApp::emoteHue, 549);
    EXPECT_EQ(windows.statusText, "Creating character... ");
    EXPECT_FALSE(windows.statusButton);
}

// With no cities, byte 91 is 255 even though city 1 was chosen. The slot is 0 because every slot
// in the empty list is free.
TEST_F(SessionPacketsTest, CreationWithoutCitiesSends255) {
    OpenListWith({});
    CharacterChoices c;
    c.name = "Bryn";
    c.skills[0] = 1, c.skills[1] = 2, c.skills[2] = 3;
    c.city = 1;
    session->CreateCharacter(c);
    auto sent = Sent(main());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][91], 255);
    EXPECT_EQ(Be32(sent[0], 92), 0u);
}

// Passwords are compared case-sensitively: one letter in a different case is refused and sends
// nothing. The correct one sends a 73-byte play request with the name at offset 5 and the slot at
// 65, stores the password in Config, and leaves it out of every dialog trace line.
TEST_F(SessionPacketsTest, ACharacterPasswordIsComparedAndNeverSent) {
    OpenListWith({{"Alpha", "opensesame"}});
    session->PlayCharacter(0);
    ASSERT_EQ(windows.passwordFor, "Alpha");
    windows.passwordOk("opensesamE");
    EXPECT_EQ(windows.LastMessage(), "Incorrect password.");
    EXPECT_TRUE(SentIds(main()).empty());
    windows.passwordOk("opensesame");
    auto sent = Sent(main());
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 73u);
    EXPECT_EQ(sent[0][0], 0x5D);
    // Reading a C string at offset 5 relies on the name's 30-byte field being zero-padded after
    // "Alpha".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[0][5])), "Alpha");
    EXPECT_EQ(Be32(sent[0], 65), 0u);
    EXPECT_EQ(Config::Password, "opensesame");
    EXPECT_EQ(windows.statusText, "Entering Eldmarch...");
    for (auto& line : dialogs.trace) EXPECT_EQ(line.find("opensesame"), std::string::npos) << line;
}

// The resize hook must run only after the play request has gone out. The hook records SentIds at
// the moment it is called, so the captured vector proves that order.
TEST_F(SessionPacketsTest, PlayingLetsTheWindowBeResizedOnceThePlayRequestIsSent) {
    // What was sent when the window became resizable.
    std::vector<uint8_t> sentWhenAllowed;
    int allowed = 0;
    session->allowWindowResize = [&] {
        ++allowed;
        sentWhenAllowed = SentIds(main());
    };
    OpenListWith({{"Alpha", ""}, {"", ""}});
    session->PlayCharacter(1);  // an empty slot plays nothing
    EXPECT_EQ(allowed, 0);
    session->NewCharacter();
    EXPECT_EQ(allowed, 0);
    session->PlayCharacter(0);
    EXPECT_EQ(allowed, 1);
    EXPECT_EQ(sentWhenAllowed, std::vector<uint8_t>{0x5D});
}

// Each of the three buttons explains a refusal: no character in the slot to play or delete, or no
// free slot among the five. Nothing is sent.
TEST_F(SessionPacketsTest, ButtonsOnEmptyOrFullListsExplainThemselves) {
    OpenListWith({{"A", ""}, {"", ""}});
    session->PlayCharacter(1);
    EXPECT_EQ(windows.LastMessage(), "No character to login with.");
    session->DeleteCharacter(1);
    EXPECT_EQ(windows.LastMessage(), "No character to delete.");
    OpenListWith({{"A", ""}, {"B", ""}, {"C", ""}, {"D", ""}, {"E", ""}});
    session->NewCharacter();
    EXPECT_EQ(windows.LastMessage(), "You already have 5 characters.");
    EXPECT_TRUE(SentIds(main()).empty());
}

// Delete asks a question naming the character. Yes sends 0x83 with the slot (1) at byte 31 and
// opens the deleting status. Answer codes 0 to 5 each show their text and close the status.
TEST_F(SessionPacketsTest, DeleteAsksThenSendsAndShowsTheAnswer) {
    OpenListWith({{"A", ""}, {"B", ""}});
    session->DeleteCharacter(1);
    ASSERT_TRUE(windows.yes);
    EXPECT_NE(windows.question.find("B"), std::string::npos);
    windows.yes();
    auto sent = Sent(main());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 0x83);
    EXPECT_EQ(Be32(sent[0], 31), 1u);
    EXPECT_EQ(windows.statusText, "Deleting character... ");

    const char* texts[] = {
        "That character password is invalid.",
        "That character does not exist.",
        "That character is being played right now.",
        "That character is not old enough to delete. The character must be 7 days old before it can be deleted.",
        "That character is currently queued for backup and cannot be deleted.",
        "Couldn't carry out your request.",
    };
    for (uint8_t code = 0; code < 6; ++code) {
        auto w = Byte(0x85, code);
        Receive(w);
        EXPECT_EQ(windows.LastMessage(), texts[code]);
        EXPECT_FALSE(windows.statusOpen);
    }

    CPacketWriter update(0x86);
    update.Put8(1);
    update.PutText("A", 30);
    // The 30 password bytes plus 4 × 60 fill out the five 60-byte slot records (300 bytes) after
    // the first name, as in CharacterList.
    update.PutZeros(30 + 4 * 60);
    Receive(update);
    // The update replaces the list, so slot 1 ("B") disappears and the list becomes usable again.
    EXPECT_EQ(windows.characters, (std::map<int, std::string>{{0, "A"}}));
    EXPECT_TRUE(session->Characters()[1].name.empty());
    EXPECT_TRUE(windows.characterListActive);
}

// With no character list, both the delete answer and the list update change nothing on screen.
TEST_F(SessionPacketsTest, DeleteAnswersWithoutACharacterListAreIgnored) {
    auto w = Byte(0x85, 1);
    Receive(w);
    CPacketWriter update(0x86);
    update.Put8(1);
    update.PutText("A", 30);
    update.PutZeros(30 + 4 * 60);
    Receive(update);
    EXPECT_TRUE(windows.messages.empty());
    EXPECT_TRUE(windows.characters.empty());
}

// With tips and messenger on, the tip request (last tip 12, then 1) and the identification (serial
// twice) come first. With both off, only the last four requests are sent. Each case rebuilds the
// connection list and main socket so the records and sent bytes start empty.
TEST_F(SessionPacketsTest, LoginConfirmationSendsItsRequestsInOrder) {
    // The requests of the login confirmation, written out from their layouts: tip request,
    // account identification (the serial twice), skills request, client version, game area
    // size and language code.
    using Packet = std::vector<uint8_t>;
    const Packet tip = {0xA7, 0x00, 0x0C, 0x01};
    const Packet identification = {0xBB, 0x00, 0x00, 0x12, 0x34, 0x00, 0x00, 0x12, 0x34};
    const Packet skills = {0x34, 0xED, 0xED, 0xED, 0xED, 0x05, 0x00, 0x00, 0x12, 0x34};
    // The length 0x0009 counts the three header bytes, the five version characters and the
    // terminator.
    const Packet version = {0xBD, 0x00, 0x09, '2', '.', '5', '.', '1', 0x00};
    // The length 0x0D is 13 bytes: a header, a 16-bit sub-id, then 800 (0x0320) and 600 (0x0258)
    // as 32-bit values.
    const Packet area = {0xBF, 0x00, 0x0D, 0x00, 0x05, 0x00, 0x00, 0x03, 0x20, 0x00, 0x00, 0x02, 0x58};
    const Packet language = {0xBF, 0x00, 0x09, 0x00, 0x0B, 'd', 'e', 'u', 0x00};
    struct Case {
        bool tips, messenger;
        std::vector<uint8_t> ids;
        std::vector<Packet> bytes;
    } cases[] = {
        {true, true, {0xA7, 0xBB, 0x34, 0xBD, 0xBF, 0xBF}, {tip, identification, skills, version, area, language}},
        {false, false, {0x34, 0xBD, 0xBF, 0xBF}, {skills, version, area, language}},
    };
    for (auto& c : cases) {
        ConnectionList::Reset();
        ConnectionList::mainSocket = ConnectionList::CreateSocket();
        main()->plainSendFlag = 1;
        ConnectionList::AddRecord("Test Shard", main());
        Config::ShowTips = c.tips;
        Config::EnableMessenger = c.messenger;
        Config::LastTip = 12;
        Config::GamePlayWindowSize = "800x600";
        session->languageCode = "deu";
        session->clientVersion = "2.5.1";
        windows.systemTexts.clear();
        auto w = LoginConfirm(0x00001234);
        Receive(w);
        auto sent = Sent(main());
        EXPECT_EQ(SentIds(main()), c.ids);
        EXPECT_EQ(sent, c.bytes);
        EXPECT_TRUE(session->InWorld());
        EXPECT_EQ(CApp::playerSerial, 0x1234u);
        EXPECT_EQ(windows.systemTexts,
                  (std::vector<std::string>{"Login confirm on Test Shard", "Welcome to Velmar Online!"}));
        // The area packet is second to last, so its width and height sit at offsets 5 and 9.
        auto& size = sent[sent.size() - 2];
        ASSERT_EQ(size.size(), 13u);
        EXPECT_EQ(Be32(size, 5), 800u);
        EXPECT_EQ(Be32(size, 9), 600u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent.back()[5])), "deu");
        // The confirmation writes its position fields into the state of the first record, the one
        // added for the main socket.
        const ShardState& s = ConnectionList::Records().front()->state;
        EXPECT_EQ(s.x, 100);
        EXPECT_EQ(s.y, 200);
        EXPECT_EQ(s.z32, -3);
        EXPECT_EQ(s.direction, 4);
        EXPECT_EQ(s.serverByte, 9u);
    }
}

// A confirmation on a connection with shardFlag set touches only that connection's record and
// marks its socket ready. It does not enter the world or send anything, and it adds only the
// "Login confirm" line.
TEST_F(SessionPacketsTest, LoginConfirmationOnAnAdditionalConnectionUpdatesOnlyItsRecord) {
    ConnectionList::AddRecord("Main", main());
    CClientSock* side = ConnectionList::CreateSocket();
    side->plainSendFlag = side->shardFlag = 1;
    ConnectionRecord* record = ConnectionList::AddRecord("Other", side);
    auto w = LoginConfirm(77);
    Receive(w, side);
    EXPECT_EQ(record->state.serial, 77u);
    EXPECT_TRUE(side->readyFlag);
    EXPECT_FALSE(session->InWorld());
    EXPECT_TRUE(SentIds(main()).empty());
    EXPECT_TRUE(SentIds(side).empty());
    EXPECT_EQ(windows.systemTexts, (std::vector<std::string>{"Login confirm on Other"}));
}

// Both requests arrive on the side connection but are answered on the main one. The 0xBE answer
// echoes the 32-bit value at offset 3 with the version at 7; the 0xBD answer carries the version
// at 3.
TEST_F(SessionPacketsTest, VersionRequestsAreAnsweredOnTheMainConnection) {
    CClientSock* side = ConnectionList::CreateSocket();
    side->plainSendFlag = 1;
    session->clientVersion = "2.5.1";
    CPacketWriter be(0xBE);
    be.Put32(0xDEADBEEF);
    Receive(be, side);
    CPacketWriter bd(0xBD);
    bd.PutString("x");
    Receive(bd, side);
    EXPECT_TRUE(SentIds(side).empty());
    auto sent = Sent(main());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0][0], 0xBE);
    EXPECT_EQ(Be32(sent[0], 3), 0xDEADBEEFu);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[0][7])), "2.5.1");
    EXPECT_EQ(sent[1][0], 0xBD);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&sent[1][3])), "2.5.1");
}

// Kind 0 shows the tip and stores its number (41) in LastTip. Kind 1 is not shown and stores the
// number in CurrentVer. Kind 2 is shown and stores nothing. In the text, \r becomes \n and the
// trailing \x07 is dropped.
TEST_F(SessionPacketsTest, TipsAndNotices) {
    struct Case {
        uint8_t kind;
        bool shown;
        int lastTip, currentVer;
    } cases[] = {{0, true, 41, -1}, {1, false, -1, 41}, {2, true, -1, -1}};
    for (auto& c : cases) {
        Config::LastTip = Config::CurrentVer = -1;
        windows.tips.clear();
        auto w = Tip(c.kind, "line one\rline two\x07", 41);
        Receive(w);
        EXPECT_EQ(windows.tips.size(), c.shown ? 1u : 0u) << int(c.kind);
        if (c.shown) {
            EXPECT_EQ(windows.tips[0], "line one\nline two");
        }
        EXPECT_EQ(Config::LastTip, c.lastTip);
        EXPECT_EQ(Config::CurrentVer, c.currentVer);
    }
}

// The tip moves to 450,500 only when the desktop is restored and the screen is at least 800 wide
// and 600 high. Falling one short on either side (800x599 or 799x600), or having no restored
// desktop, leaves it at 200,100.
TEST_F(SessionPacketsTest, ATipStandsAsideOnlyBesideARestoredDesktopOnALargeScreen) {
    struct Case {
        bool restored;
        int width, height;
        const char* place;
    } cases[] = {{true, 800, 600, "450,500"}, {true, 1024, 768, "450,500"}, {true, 800, 599, "200,100"},
                 {true, 799, 600, "200,100"}, {false, 1024, 768, "200,100"}};
    for (const Case& c : cases) {
        session->desktopRestored = [&] { return c.restored; };
        session->screenSize = [&](int* w, int* h) {
            *w = c.width;
            *h = c.height;
        };
        windows.calls.clear();
        auto w = Tip(0, "tip");
        Receive(w);
        EXPECT_TRUE(windows.Called(std::string("ShowTip ") + c.place + " tip"))
            << c.restored << " " << c.width << "x" << c.height << ": " << windows.calls.back();
    }
    // Without the hooks: no desktop was restored.
    session->desktopRestored = nullptr;
    session->screenSize = nullptr;
    windows.calls.clear();
    // Null hooks count as no restored desktop, so the tip appears at 200,100.
    auto w = Tip(2, "tip");
    Receive(w);
    EXPECT_TRUE(windows.Called("ShowTip 200,100 tip"));
}

// A web address goes to the browser hook, which records it in `opened`. Once the browser fails, a
// message is shown instead.
TEST_F(SessionPacketsTest, WebAddressesAndTheChatButton) {
    CPacketWriter w(0xA5);
    w.PutString("https://example.org/page");
    Receive(w);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/page"}));
    EXPECT_TRUE(windows.messages.empty());
    browserWorks = false;
    CPacketWriter again(0xA5);
    again.PutString("https://example.org/other");
    Receive(again);
    EXPECT_EQ(windows.LastMessage(), "Web browser not found!");

    CPacketWriter chat(0xB9);
    // 0x8001 and 0x8000 differ only in bit 0, and the chat button follows that bit.
    chat.Put16(0x8001);
    Receive(chat);
    EXPECT_TRUE(windows.chatButton);
    CPacketWriter off(0xB9);
    off.Put16(0x8000);
    Receive(off);
    EXPECT_FALSE(windows.chatButton);
}

TEST(WebAddressTest, OnlyPlainWebAddressesAreOpened) {
    struct Case {
        std::string address;
        bool ok;
    } cases[] = {
        {"http://example.org/", true},
        {"HTTPS://example.org/a?b=c", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"-v http://example.org", false},
        {"http://exa mple.org", false},
        {"http://example.org/\n", false},
        {"http://", false},
        {"", false},
        {"http://" + std::string(2041, 'a'), true},
        {"http://" + std::string(2042, 'a'), false},
    };
    for (auto& c : cases) EXPECT_EQ(WebAddress::IsAcceptable(c.address), c.ok) << c.address.substr(0, 40);
}

// 0x55 completes the login: the entering status closes and the world entry is logged with the
// character and shard names.
TEST_F(SessionPacketsTest, LoginCompleteReportsTheWorldEntry) {
    CApp::name = "Alpha";
    CApp::shardName = "Test Shard";
    windows.OpenStatus(LoginWindowKind::CharacterList, "Entering Eldmarch...", true);
    CPacketWriter w(0x55);
    Receive(w);
    EXPECT_TRUE(session->LoginCompleted());
    EXPECT_FALSE(windows.statusOpen);
    EXPECT_TRUE(logged("CLoginSession::LoginComplete: entered the world as 'Alpha' on 'Test Shard'."));
}

// An unanswered message holds back the completion. The creation window and status close at once,
// but the completion and its log line wait until OK is pressed.
TEST_F(SessionPacketsTest, AMessageStillOpenHoldsTheLoginCompleteUntilItIsAnswered) {
    CApp::name = "Alpha";
    CApp::shardName = "Test Shard";
    OpenListWith({{"Alpha", ""}});
    session->PlayCharacter(0);
    auto confirm = LoginConfirm(77);
    Receive(confirm);
    // A message shown on the way in (the server's idle warning, say) is still unanswered, and
    // a creation window is open.
    auto idle = Byte(0x53, 7);
    Receive(idle);
    ASSERT_EQ(windows.messages.size(), 1u);
    windows.OpenCreation({});
    CPacketWriter w(0x55);
    Receive(w);
    // The windows a refusal would close went at once; the rest waits for the button.
    EXPECT_FALSE(windows.creationOpen);
    EXPECT_FALSE(windows.statusOpen);
    EXPECT_FALSE(session->LoginCompleted());
    EXPECT_FALSE(logged("CLoginSession::LoginComplete: entered the world"));
    ASSERT_TRUE(windows.PressOk());
    EXPECT_TRUE(session->LoginCompleted());
    EXPECT_TRUE(logged("CLoginSession::LoginComplete: entered the world as 'Alpha' on 'Test Shard'."));
}

// If the OK handler of the open message returns to login, the held completion is discarded and
// never logged.
TEST_F(SessionPacketsTest, AHeldLoginCompleteIsDroppedByAReturnToLogin) {
    OpenListWith({{"Alpha", ""}});
    session->PlayCharacter(0);
    auto confirm = LoginConfirm(77);
    Receive(confirm);
    windows.ShowMessage(LoginWindowKind::None, "Going back", [this] { session->ReturnToLogin(); });
    CPacketWriter w(0x55);
    Receive(w);
    ASSERT_TRUE(windows.PressOk());
    EXPECT_FALSE(session->LoginCompleted());
    EXPECT_FALSE(logged("CLoginSession::LoginComplete: entered the world"));
}

}  // namespace

namespace {

// Builds the combined packet: a byte 1, a byte 42 (expected back as NextLoginKey), one named slot
// and four empty slots in 300 bytes, the servers with indices from 1 and 16-byte names, then two
// cities sharing a name with areas "Square" and "Docks".
CPacketWriter CombinedList(const std::vector<const char*>& servers) {
    CPacketWriter w(0x81);
    w.Put8(1);
    w.Put8(42);
    w.PutText("Ayla", 30);
    w.PutText("", 30);
    w.PutZeros(4 * 60);
    w.Put8(uint8_t(servers.size()));
    for (size_t i = 0; i < servers.size(); ++i) {
        w.Put8(uint8_t(i + 1));
        w.PutText(servers[i], 16);
    }
    w.Put8(2);
    const char* cities[] = {"Eldmarch", "Eldmarch"};
    for (int i = 0; i < 2; ++i) {
        w.Put8(uint8_t(i));
        w.PutText(cities[i], 31);
        w.PutText(i ? "Docks" : "Square", 31);
    }
    return w;
}

class CombinedListTest : public SessionPacketsTest {};

// A name ending in a space and a number is cut at that space, and the number becomes the time
// zone. Rows sort by zone under the heading, and no character list is made yet.
TEST_F(CombinedListTest, ZonedNamesAreCutAndSortedUnderTheHeading) {
    session->OpenLoginWindow();
    auto w = CombinedList({"West 50", "Home 0", "Far -11"});
    Receive(w);
    ASSERT_TRUE(windows.serverListOpen);
    EXPECT_EQ(windows.heading, "Sorted by time zone.  Best service likely with first selection.");
    ASSERT_EQ(windows.rows.size(), 3u);
    EXPECT_EQ(windows.rows.back().name, "West");  // time zone 50 last
    EXPECT_EQ(windows.rows.back().timeZone, 50);
    EXPECT_FALSE(windows.characterListExists);
    EXPECT_EQ(Config::NextLoginKey, 42);
}

// Names with no zone keep their packet order. An empty server list gives the servers-down message.
TEST_F(CombinedListTest, PlainNamesKeepTheirOrderAndNoServersIsServersDown) {
    session->OpenLoginWindow();
    auto w = CombinedList({"Beta", "Alpha"});
    Receive(w);
    ASSERT_EQ(windows.rows.size(), 2u);
    EXPECT_EQ(windows.rows[0].name, "Beta");
    auto none = CombinedList({});
    Receive(none);
    EXPECT_EQ(windows.LastMessage(),
              "The Velmar Online servers are currently down.  Please try again in a few moments.");
}

// With EditServer.set, the character list is shown instead of servers. The flag is cleared right
// after Receive so it does not reach later tests.
TEST_F(CombinedListTest, AnEditingServerGetsTheCharacterList) {
    Config::EditServer.set = true;
    auto w = CombinedList({});
    Receive(w);
    Config::EditServer.set = false;
    EXPECT_TRUE(windows.characterListShown);
    EXPECT_EQ(windows.characters, (std::map<int, std::string>{{0, "Ayla"}}));
    // Both cities named "Eldmarch" stay, each with its own area text.
    ASSERT_EQ(session->Cities().size(), 2u);  // one run of equal city names stays whole
    EXPECT_EQ(session->Cities()[0].text, "Eldmarch: Square");
    EXPECT_EQ(session->Cities()[1].text, "Eldmarch: Docks");
}

}  // namespace

#include "UdpEcho.h"

namespace {

// The echo reads byte 2 of each ping as the row position: position 1 gets no reply, and position
// 2's replies come back with a spoiled round byte. Only index 0x00FF at position 0 answers
// properly.
TEST_F(SessionPacketsTest, SortByPingRunsInTheSocketPassAndReordersTheList) {
    zntest::Echo echo("127.0.0.1");  // never answers position 1, spoils position 2
    session->Ping().localPort = echo.clientPort = zntest::FreeUdpPort();
    session->Ping().remotePort = echo.Port();
    session->Ping().replyWindowMs = 300;
    CPacketWriter w(0xA8);
    w.Put8(0);
    w.Put16(3);
    for (uint16_t index : {0x00FF, 5, 6}) {
        w.Put16(index);
        w.PutText("S" + std::to_string(index), 32);
        w.Put8(0);
        w.Put8(0);
        w.Put32(0x7F000001);
    }
    Receive(w);
    // Before sorting, row 0 carries hue 995. After the ping answers, it carries 0.
    ASSERT_EQ(windows.rows[0].hue, 995);
    // Position 1 (index 5) never answers; index 6 at position 2 only sends bogus replies.
    session->SortServers(ServerList::SortKey::Ping);
    EXPECT_TRUE(windows.waitCursor);
    // SocketPass drives the ping. The loop polls up to 400 times, 2 ms apart, until the wait
    // cursor clears.
    for (int i = 0; i < 400 && windows.waitCursor; ++i) {
        session->SocketPass();
        platform::GetClock().Sleep(2);
    }
    EXPECT_FALSE(windows.waitCursor);
    ASSERT_EQ(windows.rows.size(), 3u);
    // The answering server moves to the top, and each spoiled reply leaves the "Bogus return ping"
    // message.
    EXPECT_EQ(windows.rows[0].number, 0x00FF);  // the one that answered, shown by its index
    EXPECT_EQ(windows.rows[0].hue, 0);
    EXPECT_EQ(windows.LastMessage(), "Bogus return ping");
}

}  // namespace
