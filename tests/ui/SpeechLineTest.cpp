// The speech line: prefixes and modes, the limits of the line, Enter, recall, Escape, the
// party and staff commands, and the 0xAD request in its two forms.
#include "SpeechFixtures.h"
#include "net/PacketReader.h"
#include "platform/Unicode.h"
#include "ui/GeneralInfoUi.h"
#include "ui/StatusGump.h"

namespace speechtest {
namespace {

TEST_F(SpeechTest, EnterSendsRegularSpeechInUtf16) {
    Say(u"hello");
    EXPECT_EQ(Sent(), Concat({{0xAD, 0x00, 0x18, 0x00, 0x02, 0xB2, 0x00, 0x03, 'e', 'n', 'u', 0},
                              {0, 'h', 0, 'e', 0, 'l', 0, 'l', 0, 'o', 0, 0}}));
    EXPECT_TRUE(CInputWindow::Text().empty());
    EXPECT_EQ(CInputWindow::Mode(), kSpeechRegular);
}

TEST_F(SpeechTest, PrefixAndSpaceChooseTheMode) {
    Say(u"! hi");
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechYell, 690, 3, u"hi"));
    Say(u"; psst");
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechWhisper, 690, 3, u"psst"));
    Say(u"' plain");
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"plain"));
    // Without the space the prefix is part of the line.
    Say(u"!hi");
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"!hi"));
    Say(u"x ! y");
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"x ! y"));
}

TEST_F(SpeechTest, EmoteGoesInStarsWithTheEmoteHueAndFont) {
    CApp::emoteFont = 2;
    Type(u": waves");
    EXPECT_EQ(CInputWindow::Label(), u"Emote: ");
    CInputWindow::HandleChar(13);
    // An emote is never sent in the keyword form, even when it holds a keyword.
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechEmote, 549, 2, u"*waves*"));
    Say(u": visits the bank");
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechEmote, 549, 2, u"*visits the bank*"));
}

TEST_F(SpeechTest, KeywordFormPacksTwelveBitValues) {
    Say(u"Bank BALANCE please");
    // Mode 0xC0, then the count 2 and the ids 0x000 and 0x001: three 12-bit values, the last
    // byte completed with a zero nibble; then the line in UTF-8 with its zero.
    const Bytes body = Concat({{0xC0}, Be16(690), Be16(3), Ascii(std::string("enu") + '\0'),
                               {0x00, 0x20, 0x00, 0x00, 0x10}, Ascii("Bank BALANCE please"), {0}});
    EXPECT_EQ(Sent(), Variable(0xAD, body));
}

TEST_F(SpeechTest, KeywordFormWithAnEvenNumberOfValues) {
    // One id: the count and the id fill three bytes exactly.
    Say(u"hail");
    const Bytes body = Concat({{0xC0}, Be16(690), Be16(3), Ascii(std::string("enu") + '\0'), {0x00, 0x10, 0x30},
                               Ascii("hail"), {0}});
    EXPECT_EQ(Sent(), Variable(0xAD, body));
}

TEST_F(SpeechTest, KeywordPatternsInTheirFourForms) {
    auto ids = [](const std::u16string& line) { return Speech::MatchKeywords(line); };
    EXPECT_EQ(ids(u"hail"), (std::vector<uint16_t>{0x030}));
    EXPECT_TRUE(ids(u"hail there").empty());         // a whole-text pattern wants the whole text
    EXPECT_EQ(ids(u"i want to buy"), (std::vector<uint16_t>{0x011}));
    EXPECT_TRUE(ids(u"buy it").empty());             // an ending
    EXPECT_EQ(ids(u"guards! help"), (std::vector<uint16_t>{0x020}));
    EXPECT_TRUE(ids(u"call the guards").empty());    // a beginning
    EXPECT_EQ(ids(u"vendor buy"), (std::vector<uint16_t>{0x010, 0x011}));
    EXPECT_EQ(ids(u"my bankbalance"), (std::vector<uint16_t>{0x000, 0x001}));
    EXPECT_EQ(ids(u"BANK bank"), (std::vector<uint16_t>{0x000}));  // folded, each id once
    EXPECT_TRUE(ids(u"nothing here").empty());
}

TEST_F(SpeechTest, KeywordIdsBeyondTwelveBitsAreLeftOut) {
    Say(u"a big bank");
    // *big* has id 0x1234: only 0x000 goes, and the count says one.
    const Bytes body = Concat({{0xC0}, Be16(690), Be16(3), Ascii(std::string("enu") + '\0'), {0x00, 0x10, 0x00},
                               Ascii("a big bank"), {0}});
    EXPECT_EQ(Sent(), Variable(0xAD, body));
}

TEST_F(SpeechTest, BackspaceEmptyingTheLineEndsTheMode) {
    Type(u"! a");
    EXPECT_EQ(CInputWindow::Mode(), kSpeechYell);
    EXPECT_EQ(CInputWindow::Label(), u"Yell: ");
    CInputWindow::HandleChar(8);
    EXPECT_TRUE(CInputWindow::Text().empty());
    EXPECT_EQ(CInputWindow::Mode(), kSpeechRegular);
    // Enter on an empty line sends nothing.
    CInputWindow::HandleChar(13);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SpeechTest, TheLineHoldsAtMost128Characters) {
    Type(std::u16string(130, u'a'));
    EXPECT_EQ(CInputWindow::Text().size(), 128u);
}

TEST_F(SpeechTest, TheLineStaysNarrowerThan600Pixels) {
    charWidth = 10;
    Type(std::u16string(70, u'a'));
    EXPECT_EQ(CInputWindow::Text().size(), 59u);  // 60 characters would be 600 pixels
}

TEST_F(SpeechTest, OnlyDrawableCharactersAndAn8BitLineWithoutUnicodeSpeech) {
    SpeechLineHooks h = CInputWindow::S().hooks;
    h.drawable = [](char16_t ch) { return ch != u'#'; };
    CInputWindow::SetHooks(h);
    Type(u"a#b\u0416c\u007f\u0011");
    EXPECT_EQ(CInputWindow::Text(), u"abc");
    CInputWindow::HandleChar(8);
    CInputWindow::HandleChar(8);
    CInputWindow::HandleChar(8);
    Config::UnicodeSpeech = true;
    Type(u"a\u0416");
    EXPECT_EQ(CInputWindow::Text(), u"a\u0416");
}

TEST_F(SpeechTest, PlusMinusCounterDropsTheSigns) {
    CInputWindow::SetPlusMinusCounter(2);
    Type(u"+-+a-");
    EXPECT_EQ(CInputWindow::Text(), u"+a-");
}

TEST_F(SpeechTest, CtrlQRecallsTheLastLineAndSwallowsTheNextCharacter) {
    Say(u"; secret");
    Sent();
    EXPECT_TRUE(CInputWindow::HandleKey('Q', true, false));
    CInputWindow::HandleChar(17);  // the character the key makes
    EXPECT_EQ(CInputWindow::Text(), u"secret");
    EXPECT_EQ(CInputWindow::Mode(), kSpeechWhisper);
    CInputWindow::HandleChar(13);
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechWhisper, 690, 3, u"secret"));
}

TEST_F(SpeechTest, KeysAreConsumedWhileALineIsTyped) {
    EXPECT_FALSE(CInputWindow::HandleKey(0x70, false, false));
    Type(u"a");
    EXPECT_TRUE(CInputWindow::HandleKey(0x70, false, false));
    EXPECT_FALSE(CInputWindow::HandleKey('S', false, true));  // Alt+S is never taken
    EXPECT_TRUE(CInputWindow::HoldsText());
}

TEST_F(SpeechTest, EscapeCancelsTargetingElseGoesToTheFocusedGump) {
    Targeting::BeginLocal(Targeting::kObject, [](CDrawItem*) {});
    CInputWindow::HandleChar(27);
    EXPECT_FALSE(Targeting::Active());
    EXPECT_TRUE(gumpKeys.empty());
    CInputWindow::HandleChar(27);
    EXPECT_EQ(gumpKeys, (std::vector<uint16_t>{27}));
}

TEST_F(SpeechTest, PartyLinesOutsideAPartyAreNotesToSelf) {
    Type(u"/");
    EXPECT_EQ(CInputWindow::Mode(), kSpeechParty);
    EXPECT_EQ(CInputWindow::Label(), u"Party: ");
    EXPECT_EQ(CInputWindow::LabelHue(), 1153);
    Type(u"3 hello");
    CInputWindow::HandleChar(13);
    Say(u"/hi all");
    Say(u"/accept");
    Say(u"/rem");
    EXPECT_EQ(local, (std::vector<std::string>{"Note to self: hello", "Note to self: hi all",
                                               "No one has invited you to be in a party.",
                                               "You are not in a party."}));
    EXPECT_TRUE(Sent().empty());
}

// An invitation (0xBF 6, action 7) is taken by "/accept": the accept with the leader's serial,
// then the flag in a second request; afterwards there is nothing left to decline.
TEST_F(SpeechTest, AnInvitationIsAcceptedOnceFromThePartyLine) {
    UiGeneralInfo::Clear();
    StatusWindows::RegisterPackets();
    StatusWindows::ResetParty();
    // What follows the sub-command: action 7 and the leader 0x00100022.
    const Bytes invite = {0x07, 0x00, 0x10, 0x00, 0x22};
    CPacketReader after(invite.data(), invite.size(), 0);
    ASSERT_TRUE(UiGeneralInfo::Dispatch(socket, 6, after));
    EXPECT_EQ(Party::Invitation(), 0x00100022u);
    Say(u"/accept");
    EXPECT_EQ(Sent(), (Bytes{0xBF, 0x00, 0x0A, 0x00, 0x06, 0x08, 0x00, 0x10, 0x00, 0x22,
                             0xBF, 0x00, 0x07, 0x00, 0x06, 0x06, 0x00}));
    Say(u"/decline");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(local.back(), "No one has invited you to be in a party.");
    UiGeneralInfo::Clear();
}

// In a party, a line that begins with a member's number is labelled as a tell to that member;
// other lines, numbers past the table and longer numbers keep the party label.
TEST_F(SpeechTest, APartyMembersNumberTurnsTheLabelIntoATell) {
    UiGeneralInfo::Clear();
    StatusWindows::RegisterPackets();
    StatusWindows::ResetParty();
    // Action 1, two members the client does not know: both "<Not Online>".
    const Bytes list = {0x01, 0x02, 0x00, 0x10, 0x00, 0x22, 0x00, 0x10, 0x00, 0x23};
    CPacketReader after(list.data(), list.size(), 0);
    ASSERT_TRUE(UiGeneralInfo::Dispatch(socket, 6, after));
    ASSERT_EQ(Party::Members().size(), 2u);
    Type(u"/2");
    EXPECT_EQ(CInputWindow::Label(), u"Tell [<Not Online>]: ");
    EXPECT_EQ(CInputWindow::LabelHue(), 1153);
    Type(u" hi");
    EXPECT_EQ(CInputWindow::Label(), u"Tell [<Not Online>]: ");
    CInputWindow::HandleChar(13);
    for (const char16_t* line : {u"/3 hi", u"/12 hi", u"/2x", u"/hello"}) {
        Type(line);
        EXPECT_EQ(CInputWindow::Label(), u"Party: ") << platform::Utf16ToUtf8(line);
        CInputWindow::HandleChar(13);
    }
    Sent();
    StatusWindows::ResetParty();
    UiGeneralInfo::Clear();
}

TEST_F(SpeechTest, StaffCommandsNeedTheStaffBody) {
    Say(u".next");
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u".next"));
    body = CInputWindow::kStaffBody;
    Type(u"=");
    EXPECT_EQ(CInputWindow::Label(), u"C: ");
    EXPECT_EQ(CInputWindow::LabelHue(), 995);
    Type(u"next 5");
    CInputWindow::HandleChar(13);
    EXPECT_EQ(Sent(), Variable(0x12, Concat({{218}, Ascii("5"), {0}})));
    Say(u".go home");
    EXPECT_EQ(Sent(), PlainSpeech(kSpeechRegular, 690, 3, u"=go home"));
}

}  // namespace
}  // namespace speechtest
