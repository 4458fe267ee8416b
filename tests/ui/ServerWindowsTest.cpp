// The small windows the server opens: the packets that open and fill them (written by hand
// from their layouts), what the player does in them with the keyboard and the mouse, and the
// replies they send.
#include <string>
#include <vector>

#include "LoginUiFixtures.h"
#include "MouseFixtures.h"
#include "ui/BookGump.h"
#include "ui/HuePickerGump.h"
#include "ui/ProfileGump.h"
#include "ui/QuestArrowGump.h"
#include "ui/ServerWindows.h"
#include "ui/SignGump.h"
#include "ui/TextEntryDialog.h"

using namespace mousetest;

namespace {

// Three serials for the tests: kBook is placed as a world item before a book may open, kOther is
// placed as a character before its profile may open, and kDialog is the dialog serial that each
// text entry reply echoes.
constexpr uint32_t kBook = 0x40000050, kOther = 0x00000222, kDialog = 0x00ABCDEF;

// Joins the parts in order into one buffer; the packet builders below are made of nested Cat
// calls.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Big-endian 16-bit value, high byte first: 0x1234 becomes {0x12, 0x34}.
Bytes B16(uint16_t v) { return {uint8_t(v >> 8), uint8_t(v)}; }
// The bare characters, with no terminator and no length prefix.
Bytes Ascii(const std::string& s) { return Bytes(s.begin(), s.end()); }
// The characters followed by one zero byte, as zero-terminated fields are laid out.
Bytes Z(const std::string& s) { return Cat({Ascii(s), {0}}); }
// Pads with zeros, or cuts, to exactly width bytes: "Me" at width 30 gives 2 letters and 28 zeros,
// while a text of width or more letters keeps no zero at all.
Bytes Fixed(const std::string& s, size_t width) {
    Bytes b = Ascii(s);
    b.resize(width, 0);
    return b;
}
// Big-endian UTF-16 code units with no terminator: u"Hi" gives 00 48 00 69.
Bytes U16(const std::u16string& s) {
    Bytes out;
    for (char16_t c : s) out.insert(out.end(), {uint8_t(c >> 8), uint8_t(c)});
    return out;
}
// A variable packet: id, total length, body.
Bytes Var(uint8_t id, const Bytes& body) { return Cat({{id}, B16(uint16_t(body.size() + 3)), body}); }

// Walks the manager's gump list from first through next and keeps the windows of type T, in list
// order; the tests use it to count the windows of one kind and to reach them.
template <typename T>
std::vector<T*> Open() {
    std::vector<T*> out;
    for (CGump* g = CGumpManager::first; g; g = g->next)
        if (auto* t = dynamic_cast<T*>(g)) out.push_back(t);
    return out;
}

class ServerWindowsTest : public MouseTest {
protected:
    // The test font must load as two fonts, and the packet handlers are registered before any
    // Receive. The last call discards whatever was sent during setup, so each test's first Sent()
    // sees only its own packets.
    void SetUp() override {
        MouseTest::SetUp();
        const std::vector<uint8_t> font = uitest::TestFontFile();
        ASSERT_EQ(FontManager::Load(font.data(), font.size()), 2);
        ServerWindows::RegisterPackets();
        Sent();
    }
    // Hands FontManager::Load no data, so the test font does not carry over into the next test.
    void TearDown() override {
        FontManager::Load(nullptr, 0);
        MouseTest::TearDown();
    }
    // Feeds a packet through PacketManager::Handle on the fixture's socket, as if the server had
    // sent it.
    void Receive(const Bytes& packet) { PacketManager::Handle(out_, packet.data(), packet.size()); }
    // Typing and keys go through GumpInput and reach whichever gump has the focus.
    static void Type(const std::string& text) { GumpInput::Text(text); }
    static void Key(int code) { GumpInput::Key(code); }

    // 0xAB: serial, reply id, prompt (length without terminator), cancel, style, maximum,
    // description.
    static Bytes TextEntry(const std::string& prompt, uint8_t cancel, uint8_t style, uint32_t max,
                           const std::string& description = "") {
        // For prompt "Sure?" and maximum 20 the body holds serial 4, entry id 2, prompt length 2
        // (5), 5 letters, cancel and style 2, maximum 4 and description length 2, so 21 bytes and
        // a total of 24. The prompt is written with no zero.
        return Var(0xAB, Cat({Be32(kDialog), B16(7), B16(uint16_t(prompt.size())), Ascii(prompt), {cancel, style},
                              Be32(max), B16(uint16_t(description.size())), Ascii(description)}));
    }
    // 0xAC as laid out: dialog id, entry id, OK flag, text length + 1, text and its zero.
    static Bytes EntryReply(uint8_t ok, const std::string& text) {
        // The length field counts the zero: "Rex!" gives length 5 and five bytes, and an empty
        // text gives length 1 and a lone zero.
        return Var(0xAC, Cat({Be32(kDialog), B16(7), {ok}, B16(uint16_t(text.size() + 1)), Z(text)}));
    }
    // 0x93 (99 bytes).
    static Bytes BookOpen(uint8_t writable, uint16_t pages, const std::string& title, const std::string& author) {
        // Fixed size, so it has no length field: 1 + 4 + 2 + 2 + 60 + 30 = 99 bytes. The byte
        // after the writable flag is always zero here.
        return Cat({{0x93}, Be32(kBook), {writable, 0}, B16(pages), Fixed(title, 60), Fixed(author, 30)});
    }
    // One page record: page number, line count, then each line zero-terminated.
    static Bytes Page(uint16_t number, const std::vector<std::string>& lines) {
        Bytes b = Cat({B16(number), B16(uint16_t(lines.size()))});
        for (const std::string& l : lines) b = Cat({b, Z(l)});
        return b;
    }
    // Book serial, page count, then the page records, wrapped as a variable 0x66 packet; the
    // client's page requests use the same id.
    static Bytes Pages(std::initializer_list<Bytes> pages) {
        Bytes body = Cat({Be32(kBook), B16(uint16_t(pages.size()))});
        for (const Bytes& p : pages) body = Cat({body, p});
        return Var(0x66, body);
    }
};

// --- text entry -------------------------------------------------------------------------------

TEST_F(ServerWindowsTest, TypedTextIsAnsweredWithOkOnEnter) {
    // A text style with a maximum of 20 letters.
    Receive(TextEntry("Name your pet", 1, CTextEntryDialog::kText, 20, "At most 20 letters"));
    auto dialogs = Open<CTextEntryDialog>();
    ASSERT_EQ(dialogs.size(), 1u);
    // The entry field takes the focus when the dialog opens, so typing lands in it without a
    // click.
    EXPECT_EQ(CGumpManager::focus, dialogs[0]->entry);
    Type("Rex");
    // "Rex", one Backspace giving "Re", then "x!" gives "Rex!".
    Key(GumpInput::kBackspace);
    Type("x!");
    Key(GumpInput::kEnter);
    // Enter answers with the OK flag 1 and the typed text, and the dialog closes.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{EntryReply(1, "Rex!")}));
    EXPECT_TRUE(Open<CTextEntryDialog>().empty());
}

TEST_F(ServerWindowsTest, CancelSendsAnEmptyRefusalOnlyWhenAllowed) {
    // With cancel 0 Escape neither replies nor closes.
    Receive(TextEntry("Sure?", 0, CTextEntryDialog::kText, 20));
    Type("abc");
    Key(GumpInput::kEscape);
    EXPECT_TRUE(Sent().empty());
    ASSERT_EQ(Open<CTextEntryDialog>().size(), 1u);
    // Deleting the window by hand so the second packet starts with none open.
    delete Open<CTextEntryDialog>()[0];

    // With cancel 1 Escape replies with flag 0 and an empty text, dropping the typed "abc".
    Receive(TextEntry("Sure?", 1, CTextEntryDialog::kText, 20));
    Type("abc");
    Key(GumpInput::kEscape);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{EntryReply(0, "")}));
    EXPECT_TRUE(Open<CTextEntryDialog>().empty());
}

TEST_F(ServerWindowsTest, TheMaximumLimitsATextAndNeverPast256Characters) {
    Receive(TextEntry("Short", 1, CTextEntryDialog::kText, 3));
    Type("abcdef");
    // A maximum of 3 keeps the first three of six typed letters.
    EXPECT_EQ(Open<CTextEntryDialog>()[0]->EntryText(), "abc");
    delete Open<CTextEntryDialog>()[0];
    // A maximum of 0xFFFFFFFF is still held to kMaxEntry, so 300 typed letters stop there.
    Receive(TextEntry("Long", 1, CTextEntryDialog::kText, 0xFFFFFFFFu));
    Type(std::string(300, 'q'));
    EXPECT_EQ(Open<CTextEntryDialog>()[0]->EntryText().size(), size_t(CTextEntryDialog::kMaxEntry));
}

// A numeric style with maximum 500.
TEST_F(ServerWindowsTest, ANumberTakesDigitsAndIsSentNoLargerThanTheMaximum) {
    Receive(TextEntry("How many?", 1, CTextEntryDialog::kNumeric, 500));
    Type("9x9-99");  // letters and signs are refused; three digits fit 500
    EXPECT_EQ(Open<CTextEntryDialog>()[0]->EntryText(), "999");
    Key(GumpInput::kEnter);
    // The shown "999" is above 500, so the reply carries the maximum itself.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{EntryReply(1, "500")}));
}

TEST_F(ServerWindowsTest, ATextEntryPacketCutInsideItsFieldsOpensNothing) {
    Bytes whole = TextEntry("Name", 1, 1, 20, "desc");
    // The last 8 bytes are 2 of the maximum, the description length and "desc", so the cut ends
    // inside the maximum.
    Bytes cut(whole.begin(), whole.end() - 8);  // inside the maximum
    // The length header is rewritten to the cut size (19 bytes), so only the field reading can
    // refuse the packet.
    cut[1] = 0;
    cut[2] = uint8_t(cut.size());
    Receive(cut);
    // A prompt length past the packet's end.
    Bytes lying = TextEntry("Name", 1, 1, 20);
    // Byte 9 is the high byte of the prompt length, after id, length, serial and entry id; it now
    // claims 0x7F04 bytes.
    lying[9] = 0x7F;
    Receive(lying);
    // Neither broken packet opened a dialog or sent a reply.
    EXPECT_TRUE(Open<CTextEntryDialog>().empty());
    EXPECT_TRUE(Sent().empty());
}

// --- books ------------------------------------------------------------------------------------

TEST_F(ServerWindowsTest, ABookOpensOnlyForAKnownObjectAndTakesNewTitlesWhenOpen) {
    // The book's serial is not yet in the world, so nothing opens.
    Receive(BookOpen(0, 4, "Lost", "Nobody"));
    EXPECT_TRUE(Open<CBookGump>().empty());
    PlaceItem(kBook, worldtest::kPlain, kPlayerX + 1, kPlayerY);
    Receive(BookOpen(0, 4, "Tales of Velmar", "A. Scribe"));
    ASSERT_EQ(Open<CBookGump>().size(), 1u);
    // The same serial again updates the open window's title and author instead of opening a second
    // one.
    Receive(BookOpen(0, 4, "Tales, second edition", "B. Scribe"));
    auto books = Open<CBookGump>();
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books[0]->Title(), "Tales, second edition");
    EXPECT_EQ(books[0]->Author(), "B. Scribe");
    // Writable flag 0.
    EXPECT_FALSE(books[0]->writable);
}

TEST_F(ServerWindowsTest, PagesFillTheShownSlotsAndFewerLinesEmptyTheRest) {
    PlaceItem(kBook, worldtest::kPlain, kPlayerX + 1, kPlayerY);
    Receive(BookOpen(0, 6, "T", "A"));
    CBookGump* book = Open<CBookGump>()[0];
    // The book opens on pages 1 and 2; both are filled here.
    Receive(Pages({Page(1, {"one", "two", "three", "four", "five"}), Page(2, {"x"})}));
    ASSERT_NE(book->PageAt(1), nullptr);
    EXPECT_EQ(book->PageAt(1)->lines[4], "five");
    Receive(Pages({Page(1, {"a", "b", "c"})}));
    EXPECT_EQ(book->PageAt(1)->lines[2], "c");
    for (int i = 3; i < CBookGump::kLines; ++i) EXPECT_EQ(book->PageAt(1)->lines[i], "") << i;
    EXPECT_EQ(book->PageAt(2)->lines[0], "x");
    // Page 0 and pages outside the shown two are ignored; a line is cut to 79 characters.
    Receive(Pages({Page(0, {"zero"}), Page(3, {"three"}), Page(2, {std::string(100, 'w')})}));
    EXPECT_EQ(book->PageAt(3), nullptr);
    EXPECT_EQ(book->PageAt(2)->lines[0], std::string(79, 'w'));
    // Turning asks for the pages not known yet.
    Sent();
    // Page Down turns to page 3, and each unknown page is asked for in its own 0x66 packet: page
    // count 1, the page number, and 0xFFFF in the line-count field.
    Key(GumpInput::kNavigation + 0x22);  // Page Down
    EXPECT_EQ(book->current, 3);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Var(0x66, Cat({Be32(kBook), B16(1), B16(3), B16(0xFFFF)})),
                                          Var(0x66, Cat({Be32(kBook), B16(1), B16(4), B16(0xFFFF)}))}));
    // Page 1 comes in after the turn but lies below the current page, so it is dropped while page
    // 3 is stored.
    Receive(Pages({Page(3, {"three"}), Page(1, {"old"})}));
    EXPECT_EQ(book->PageAt(3)->lines[0], "three");
    EXPECT_EQ(book->PageAt(1), nullptr);  // below the current page: not kept
}

TEST_F(ServerWindowsTest, AWritableBookSendsItsEditedPagesAndHeaderWhenClosed) {
    PlaceItem(kBook, worldtest::kPlain, kPlayerX + 1, kPlayerY);
    Receive(BookOpen(1, 10, "Diary", "Me"));
    CBookGump* book = Open<CBookGump>()[0];
    ASSERT_TRUE(book->writable);
    Receive(Pages({Page(1, {"Day one"}), Page(2, {"Day two"})}));
    Sent();
    // Click into the first line of the left page and type.
    int x = 0, y = 0;
    book->GumpToScreenCoords(&x, &y);
    GumpInput::MouseDown(GumpInput::kLeft, x + 20, y + 38);
    GumpInput::MouseUp(GumpInput::kLeft, x + 20, y + 38);
    Type(", rain");
    // Enter moves the caret to the second line of the same page.
    Key(GumpInput::kEnter);  // to the next line
    Type("wind");
    Key(GumpInput::kEscape);
    // Escape closes the book and sends only the edited page 1 with its two lines. The unchanged
    // page 2 and the unchanged header are not sent.
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Var(0x66, Cat({Be32(kBook), B16(1), B16(1), B16(2), Z("Day one, rain"), Z("wind")})));
    EXPECT_TRUE(Open<CBookGump>().empty());
}

TEST_F(ServerWindowsTest, AnEditedTitleIsSentAsTheBookHeader) {
    PlaceItem(kBook, worldtest::kPlain, kPlayerX + 1, kPlayerY);
    Receive(BookOpen(1, 2, "Diary", "Me"));
    CBookGump* book = Open<CBookGump>()[0];
    int x = 0, y = 0;
    book->GumpToScreenCoords(&x, &y);
    // (80, 12) is in the title field; " II" is appended to "Diary".
    GumpInput::MouseDown(GumpInput::kLeft, x + 80, y + 12);  // the title field
    GumpInput::MouseUp(GumpInput::kLeft, x + 80, y + 12);
    Type(" II");
    book->Close();
    // The header reply puts zeros in the two flag bytes and in the page count, where the open
    // packet had 1, 0 and 2.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Cat({{0x93}, Be32(kBook), {0, 0}, B16(0), Fixed("Diary II", 60),
                                               Fixed("Me", 30)})}));
}

TEST_F(ServerWindowsTest, AWritableBookKeepsPagesOnlyUpToItsCap) {
    PlaceItem(kBook, worldtest::kPlain, kPlayerX + 1, kPlayerY);
    // 0xFFFF pages claimed, far more than are stored.
    Receive(BookOpen(1, 0xFFFF, "Huge", "Me"));
    CBookGump* book = Open<CBookGump>()[0];
    // 700 pages of 6 bytes each make a 4206-byte body, which still fits the 16-bit length.
    Bytes body = Cat({Be32(kBook), B16(700)});
    for (int p = 1; p <= 700; ++p) body = Cat({body, Page(uint16_t(p), {"x"})});
    Receive(Var(0x66, body));
    // Pages past kMaxStoredPages are dropped while the ones up to it are kept.
    EXPECT_NE(book->PageAt(CBookGump::kMaxStoredPages), nullptr);
    EXPECT_EQ(book->PageAt(CBookGump::kMaxStoredPages + 1), nullptr);
    // Pages for a book whose window is not open are ignored.
    delete book;
    Receive(Pages({Page(1, {"x"})}));
    EXPECT_TRUE(Open<CBookGump>().empty());
}

TEST_F(ServerWindowsTest, APagePacketCutInsideALineKeepsThePagesBeforeIt) {
    PlaceItem(kBook, worldtest::kPlain, kPlayerX + 1, kPlayerY);
    Receive(BookOpen(0, 4, "T", "A"));
    CBookGump* book = Open<CBookGump>()[0];
    Bytes whole = Pages({Page(1, {"first"}), Page(2, {"second", "third"})});
    Bytes cut(whole.begin(), whole.end() - 3);  // "thi" without its zero
    cut[1] = 0;
    cut[2] = uint8_t(cut.size());
    Receive(cut);
    // Page 1, read before the cut, is kept, and page 2 stays unknown even though its first line
    // was whole.
    EXPECT_EQ(book->PageAt(1)->lines[0], "first");
    EXPECT_FALSE(book->PageAt(2)->known);
}

// --- profile ----------------------------------------------------------------------------------

Bytes ProfilePacket(uint32_t serial, const std::string& title, const std::u16string& text, const std::u16string& profile) {
    // Serial, title as a zero-terminated string, then the two UTF-16 texts, each ended by two zero
    // bytes.
    return Var(0xB8, Cat({Be32(serial), Z(title), U16(text), {0, 0}, U16(profile), {0, 0}}));
}

TEST_F(ServerWindowsTest, TheOwnProfileIsEditedAndSentBackOnClosing) {
    // The player's own serial opens an editable window.
    Receive(ProfilePacket(worldtest::kPlayer, "Wanderer", u"Joined long ago", u"Hello"));
    auto windows = Open<CProfileGump>();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(windows[0]->editable);
    EXPECT_EQ(windows[0]->Profile(), u"Hello");
    // The refresh button asks for the profile again.
    for (CGump* g = windows[0]->firstChild; g; g = g->next)
        if (auto* b = dynamic_cast<CArtButtonGump*>(g); b && b->x < CProfileGump::kWidth / 2) b->Click();
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Var(0xB8, Cat({{0}, Be32(worldtest::kPlayer)}))}));
    // Type into the profile: click on it first.
    int x = 0, y = 0;
    windows[0]->GumpToScreenCoords(&x, &y);
    // The click at (40, 150) puts the caret in the profile text, after "Hello".
    GumpInput::MouseDown(GumpInput::kLeft, x + 40, y + 150);
    GumpInput::MouseUp(GumpInput::kLeft, x + 40, y + 150);
    Type("!");
    Key(GumpInput::kEnter);
    Type("Bye");
    Key(GumpInput::kEscape);
    // Closing an edited own profile sends flag 1, the serial, B16(1), then B16(10), the length of
    // "Hello!\nBye" in code units (6 + 1 + 3), and the text with no terminator.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Var(0xB8, Cat({{1}, Be32(worldtest::kPlayer), B16(1), B16(10),
                                                          U16(u"Hello!\nBye")}))}));
    EXPECT_TRUE(Open<CProfileGump>().empty());
}

TEST_F(ServerWindowsTest, AnotherCharactersProfileIsReadOnlyAndUnknownOnesAreIgnored) {
    // A character that is not in the world gets no window.
    Receive(ProfilePacket(kOther, "Stranger", u"", u"Go away"));
    EXPECT_TRUE(Open<CProfileGump>().empty());
    PlaceMobile(kOther, kPlayerX + 2, kPlayerY);
    Receive(ProfilePacket(kOther, "Stranger", u"", u"Go away"));
    auto windows = Open<CProfileGump>();
    ASSERT_EQ(windows.size(), 1u);
    // Another character's profile is read-only.
    EXPECT_FALSE(windows[0]->editable);
    EXPECT_EQ(windows[0]->Profile(), u"Go away");
    // A second packet refreshes the open window instead of opening another.
    Receive(ProfilePacket(kOther, "Stranger", u"", u"Still here"));
    ASSERT_EQ(Open<CProfileGump>().size(), 1u);
    EXPECT_EQ(windows[0]->Profile(), u"Still here");
    windows[0]->Close();
    // Closing a read-only profile sends nothing.
    EXPECT_TRUE(Sent().empty());
    // A profile without its terminators still opens, cut at the packet's end.
    Receive(Var(0xB8, Cat({Be32(kOther), Z("T"), U16(u"text"), {0, 0}, U16(u"end")})));
    ASSERT_EQ(Open<CProfileGump>().size(), 1u);
    EXPECT_EQ(Open<CProfileGump>()[0]->Profile(), u"end");
}

// --- sign, hue picker, quest arrow ------------------------------------------------------------

TEST_F(ServerWindowsTest, ASignOpensOncePerSerial) {
    // Serial, a 16-bit field, then two length-prefixed ASCII texts; the same packet twice still
    // gives one window.
    const Bytes sign = Var(0x8B, Cat({Be32(0x40000077), B16(0x0500), B16(5), Ascii("Hello"), B16(9), Ascii("Inn ahead")}));
    Receive(sign);
    Receive(sign);
    ASSERT_EQ(Open<CSignGump>().size(), 1u);
    // Escape closes the focused sign.
    Key(GumpInput::kEscape);
    EXPECT_TRUE(Open<CSignGump>().empty());
}

TEST_F(ServerWindowsTest, TheHuePickerAnswersWithTheSwatchChosenByKeys) {
    // Serial, a 16-bit field that the reply echoes, then a hue that the reply replaces.
    const Bytes open = Cat({{0x95}, Be32(0x40000088), B16(0x1234), B16(0x0FAB)});
    Receive(open);
    Receive(open);
    auto pickers = Open<CHuePickerGump>();
    ASSERT_EQ(pickers.size(), 1u);
    // The picker opens at x 100.
    EXPECT_EQ(pickers[0]->x, 100);
    Key(GumpInput::kNavigation + 0x27);  // right
    Key(GumpInput::kNavigation + 0x27);
    Key(GumpInput::kNavigation + 0x28);  // down
    Key(GumpInput::kNavigation + 0x22);  // a darker shade
    // The keys move the selection two swatches right, one down and one shade darker; the test's
    // sum 100 + 2*5 + 1 + 2 = 113 is the hue that Enter sends back.
    EXPECT_EQ(pickers[0]->SelectedHue(), 100 + 2 * 5 + 1 + 2);
    Key(GumpInput::kEnter);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{Cat({{0x95}, Be32(0x40000088), B16(0x1234), B16(113)})}));
    EXPECT_TRUE(Open<CHuePickerGump>().empty());
}

TEST_F(ServerWindowsTest, TheHuePickerSelectsWithTheMouseAndMarksTheSwatch) {
    Receive(Cat({{0x95}, Be32(0x40000088), B16(0), B16(0x0FAB)}));
    CHuePickerGump* picker = Open<CHuePickerGump>()[0];
    // Screen position of the swatch grid; the swatches are 8 pixels apart, so (3*8 + 2, 4*8 + 2)
    // lies inside column 3, row 4.
    const int sx = picker->x + CHuePickerGump::kGridX, sy = picker->y + CHuePickerGump::kGridY;
    GumpInput::MouseDown(GumpInput::kLeft, sx + 3 * 8 + 2, sy + 4 * 8 + 2);
    GumpInput::MouseUp(GumpInput::kLeft, sx + 3 * 8 + 2, sy + 4 * 8 + 2);
    EXPECT_EQ(picker->SelectedHue(), 400 + 15 + 2);
    // The cross: the swatch's centre pixel and its four neighbours are white.
    const uint16_t* img = picker->FramePixels(0);
    const int pitch = picker->frames[0].rowPitch;
    const int cx = CHuePickerGump::kGridX + 3 * 8 + 4, cy = CHuePickerGump::kGridY + 4 * 8 + 4;
    for (auto [dx, dy] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}})
        EXPECT_EQ(img[size_t(cy + dy) * pitch + cx + dx], CHuePickerGump::kCross);
    // A diagonal neighbour stays unmarked, so the mark is a plus shape and not a square.
    EXPECT_NE(img[size_t(cy + 1) * pitch + cx + 1], CHuePickerGump::kCross);
    // Dragging outside the grid moves the window.
    GumpInput::MouseDown(GumpInput::kLeft, picker->x + 200, picker->y + 150);
    GumpInput::MouseMove(picker->x + 210, picker->y + 140);
    GumpInput::MouseUp(GumpInput::kLeft, picker->x + 210, picker->y + 140);
    EXPECT_EQ(picker->x, 110);
    EXPECT_EQ(picker->y, 90);
}

TEST_F(ServerWindowsTest, TheQuestArrowPointsAtThePlaceAndGoesWhenInactive) {
    // Active flag 1, then x 0x03E8 and y 0x03D0, both big-endian.
    Receive(Bytes{0xBA, 1, 0x03, 0xE8 + 0, 0x03, 0xD0});  // (1000, 976): straight north-east of the player
    CQuestArrowGump* arrow = CQuestArrowGump::Current();
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->IsPointerGump());
    EXPECT_EQ(arrow->Direction(), 1);  // up and to the right on screen
    EXPECT_GE(arrow->x, GameAreaX() + GameWindowHalfWidth());
    EXPECT_LT(arrow->y, GameAreaY() + GameWindowHalfHeight());
    // A later packet moves the same arrow instead of making a new one; direction -1 means no
    // direction on the player's own tile.
    Receive(Bytes{0xBA, 1, 0x03, 0xE8, 0x03, 0xE8});  // on the player
    EXPECT_EQ(CQuestArrowGump::Current(), arrow);
    EXPECT_EQ(arrow->Direction(), -1);
    // Active flag 0 removes the arrow, and a second removal with no arrow open must not fail.
    Receive(Bytes{0xBA, 0, 0, 0, 0, 0});
    EXPECT_EQ(CQuestArrowGump::Current(), nullptr);
    Receive(Bytes{0xBA, 0, 0, 0, 0, 0});  // nothing to remove
}

}  // namespace
