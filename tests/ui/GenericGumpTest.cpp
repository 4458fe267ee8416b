// The server dialog: the layout language, pages and groups, the image, the mouse and keys,
// the reply bytes, the open and close packets, and the limits that keep a hostile layout
// from costing memory, stack or a packet the writer cannot finish.
#include <gtest/gtest.h>

#include "GenericGumpFixtures.h"
#include "net/PacketReader.h"
#include "render/ArtDecode.h"
#include "render/Spans.h"
#include "ui/HtmlBox.h"

namespace {

using namespace gumptest;

// The reply as the request table lays it out: id, length, serial, gump id, button, the
// switches, the entries (id, length, characters).
Bytes Reply(uint32_t serial, uint32_t id, uint32_t button, const std::vector<uint32_t>& switches,
            const std::vector<std::pair<uint16_t, std::u16string>>& entries) {
    // The body holds serial, gump id, button and switch count as big-endian 32-bit values, then
    // the switch ids, the entry count and the entries.
    Bytes body = Concat({Be32(serial), Be32(id), Be32(button), Be32(uint32_t(switches.size()))});
    for (uint32_t s : switches) body = Concat({body, Be32(s)});
    body = Concat({body, Be32(uint32_t(entries.size()))});
    // Each entry costs 4 bytes plus 2 per UTF-16 character.
    for (const auto& [entry, text] : entries)
        body = Concat({body, Be16(entry), Be16(uint16_t(text.size())), Utf16Be(text)});
    // The length field counts the whole packet, including the id byte and its own two bytes. With
    // no switches and no entries the body is 20 bytes, so the length is 23.
    return Concat({{0xB1}, Be16(uint16_t(body.size() + 3)), body});
}

// A top-level element counts 1. Each enclosing group adds one more.
int Depth(const GumpElement* e) {
    int d = 0;
    for (; e; e = e->parentGroup) ++d;
    return d;
}

// --- the layout language ----------------------------------------------------------------------

TEST_F(DialogTest, CommandsAreBracedWordsWithDecimalArgumentsAndUnknownWordsAreIgnored) {
    // Text outside braces is skipped, and spaces inside braces are skipped too. Command words
    // match without regard to case, and frobnicate makes no element. That leaves five: a picture,
    // two texts, a picture and a button.
    GenericGump* g = Open(" junk {  GumpPic 5 6 200  } more junk {frobnicate 1 2 3}{TEXT 1 2 0 9}{text 30 2 0 1}"
                          "{gumppic 40}{button 1 2}",
                          {u"zero", u"one"});
    ASSERT_EQ(g->elements.size(), 5u);
    const GumpElement& pic = *g->elements[0];
    EXPECT_EQ(pic.kind, GumpElement::kGumpPic);
    EXPECT_EQ(pic.x, 5);
    EXPECT_EQ(pic.y, 6);
    // The picture takes its size from art 200, which is the 20 by 10 button-up image.
    EXPECT_EQ(pic.art, kButtonUp);
    EXPECT_EQ(pic.width, 20);
    EXPECT_EQ(pic.height, 10);
    // A text index outside the list gives an empty text; inside it, the list's text.
    EXPECT_EQ(g->elements[1]->kind, GumpElement::kText);
    // Index 9 is past the two-entry text list.
    EXPECT_EQ(g->elements[1]->text, u"");
    EXPECT_EQ(g->elements[2]->text, u"one");
    // Missing arguments read as zero.
    EXPECT_EQ(g->elements[3]->x, 40);
    EXPECT_EQ(g->elements[3]->y, 0);
    EXPECT_EQ(g->elements[3]->art, 0);
    EXPECT_EQ(g->elements[4]->kind, GumpElement::kButton);
    // A button given only a position has its flags read as zero.
    EXPECT_EQ(g->elements[4]->buttonFlags, 0);
}

TEST_F(DialogTest, ACommandIsCutAt1023CharactersAndAnUnfinishedOneIsDropped) {
    // The art number stands after 1023 characters: it is cut away and reads as zero.
    const std::string pad(1012, ' ');
    // "{gumppic 1 2" is 12 characters, and the pad brings it to 1024, so " 200}" falls past the
    // cut. The third command never closes and is dropped, leaving two elements.
    GenericGump* g = Open("{gumppic 1 2" + pad + " 200}{gumppic 3 4 200}{gumppic 5 6 200");
    ASSERT_EQ(g->elements.size(), 2u);
    EXPECT_EQ(g->elements[0]->x, 1);
    EXPECT_EQ(g->elements[0]->art, 0);
    EXPECT_EQ(g->elements[1]->art, kButtonUp);
    // With 1000 spaces, " 200" still ends inside the limit.
    GenericGump* short_ = Open("{gumppic 1 2" + std::string(1000, ' ') + " 200}");
    EXPECT_EQ(short_->elements[0]->art, kButtonUp);
}

TEST_F(DialogTest, FlagsPagesAndGroupsAreTakenFromTheLayout) {
    // With no flag commands, the dialog can be moved, disposed and closed.
    GenericGump* plain = Open("{gumppic 0 0 200}");
    EXPECT_TRUE(plain->movable && plain->disposable && plain->closable);
    EXPECT_TRUE(plain->IsClosable());
    // "{group 0}" returns to the top level before page 2. The page-2 picture and group 9 therefore
    // stand at the top. The checkbox's last two arguments are its initial state 1 and its id 5.
    GenericGump* g = Open("{nodispose}{nomove}{noclose}{gumppic 0 0 200}{page 1}{group 3}{radio 0 20 210 211 0 1}"
                          "{group 4}{radio 10 20 210 211 0 2}{group 0}{page 2}{gumppic 0 40 200}{group 9}"
                          "{checkbox 0 0 210 211 1 5}");
    EXPECT_FALSE(g->movable);
    EXPECT_FALSE(g->disposable);
    EXPECT_FALSE(g->closable);
    EXPECT_FALSE(g->IsClosable());
    ASSERT_EQ(g->elements.size(), 4u);  // picture, group 3, picture, group 9
    EXPECT_EQ(g->elements[0]->page, 0);
    const GumpElement& three = *g->elements[1];
    EXPECT_EQ(three.kind, GumpElement::kGroup);
    EXPECT_EQ(three.groupId, 3);
    EXPECT_EQ(three.page, 1);
    // Group 4 was declared while group 3 was current: it is nested in it.
    ASSERT_EQ(three.children.size(), 2u);
    EXPECT_EQ(three.children[0]->kind, GumpElement::kRadio);
    EXPECT_EQ(three.children[1]->groupId, 4);
    ASSERT_EQ(three.children[1]->children.size(), 1u);
    // A radio's last argument becomes its element id.
    EXPECT_EQ(three.children[1]->children[0]->elementId, 2u);
    EXPECT_EQ(g->elements[2]->page, 2);
    EXPECT_TRUE(g->elements[3]->children[0]->state);  // a checkbox declared set
}

TEST_F(DialogTest, GroupZeroReturnsToTheTopLevel) {
    // Group 6 opens inside group 5 and holds the first picture. After "{group 0}", the second
    // picture and group 7 stand at the top level, and group 7 is empty.
    GenericGump* g = Open("{group 5}{group 6}{gumppic 0 0 200}{group 0}{gumppic 0 0 200}{group 7}");
    ASSERT_EQ(g->elements.size(), 3u);
    ASSERT_EQ(g->elements[0]->children.size(), 1u);
    EXPECT_EQ(g->elements[0]->children[0]->groupId, 6);
    EXPECT_EQ(g->elements[0]->children[0]->children.size(), 1u);
    EXPECT_EQ(g->elements[1]->kind, GumpElement::kGumpPic);
    EXPECT_EQ(g->elements[2]->groupId, 7);
}

// --- the image ----------------------------------------------------------------------------------

TEST_F(DialogTest, TheImageGrowsToHoldTheElementsOfTheShownPage) {
    // The page-0 frame shows on every page. The dialog opens on page 1. The page-2 picture at (50,
    // 60), 20 by 10, later stretches the image to 70 by 70.
    GenericGump* g = Open("{page 0}{resizepic 0 0 100 40 30}{page 1}{button 10 10 200 201 0 2 0}{page 2}"
                          "{gumppic 50 60 200}");
    EXPECT_EQ(g->FrameWidth(0), 40);
    EXPECT_EQ(g->FrameHeight(0), 30);
    EXPECT_EQ(g->width, 40);
    // The nine pieces: corners, tiled edges, centre.
    EXPECT_EQ(ImageAt(g, 0, 0), kPieceColour + 0);
    EXPECT_EQ(ImageAt(g, 20, 0), kPieceColour + 1);
    EXPECT_EQ(ImageAt(g, 39, 0), kPieceColour + 2);
    EXPECT_EQ(ImageAt(g, 0, 15), kPieceColour + 3);
    EXPECT_EQ(ImageAt(g, 5, 5), kPieceColour + 4);
    EXPECT_EQ(ImageAt(g, 39, 29), kPieceColour + 8);
    // The page-1 button over the frame.
    EXPECT_EQ(ImageAt(g, 10, 10), kUpColour);
    EXPECT_EQ(ImageAt(g, 29, 19), kUpColour);
    // The test rebuilds after turning the page, so the image is redrawn for page 2.
    g->SetPage(2);
    g->Rebuild();
    EXPECT_EQ(g->FrameWidth(0), 70);
    EXPECT_EQ(g->FrameHeight(0), 70);
    // The page-1 button is hidden now, so its area shows the frame centre.
    EXPECT_EQ(ImageAt(g, 10, 10), kPieceColour + 4);
    EXPECT_EQ(ImageAt(g, 50, 60), kUpColour);
}

TEST_F(DialogTest, TextsAreDrawnInTheirHueAndCroppedTextEndsWithDots) {
    // Block glyphs of 4 + 1 pixels' advance; "..." takes 15.
    GenericGump* g = Open("{text 0 0 0 0}{croppedtext 0 30 30 20 0 1}{croppedtext 0 60 100 20 0 1}", {u"ab", u"abcdefgh"});
    // Hue 0 draws as white (0x7FFF). Column 4 is the one-pixel gap between the first two glyphs.
    EXPECT_EQ(g->elements[0]->width, 12);  // two glyphs and 2
    EXPECT_EQ(ImageAt(g, 0, 0), 0x7FFF);
    EXPECT_EQ(ImageAt(g, 5, 0), 0x7FFF);
    EXPECT_EQ(ImageAt(g, 4, 0), 0);
    // 30 pixels: three characters fit with the dots (15 + 15).
    int inkColumns = 0;
    for (int x = 0; x < 30; ++x) inkColumns += ImageAt(g, x, 30) != 0;
    // Each glyph row byte 0xF0 inks 4 columns. "abcdefgh" needs 40 pixels, but only 30 are
    // available. Three letters and three dots give six glyphs, which is 24 ink columns.
    EXPECT_EQ(inkColumns, 6 * 4);
    // The text that fits is drawn whole.
    inkColumns = 0;
    for (int x = 0; x < 100; ++x) inkColumns += ImageAt(g, x, 60) != 0;
    // In 100 pixels all eight glyphs fit, giving 32 ink columns.
    EXPECT_EQ(inkColumns, 8 * 4);
}

TEST_F(DialogTest, In565ModeTextLandsInTheImageAsIn555) {
    const std::string layout = "{text 3 4 0 0}";
    GenericGump* plain = Open(layout, {u"abc"});
    // The 565 frame mode is on only while the second dialog is built. It is switched back before
    // the comparison and before later tests.
    SetFrame565(true);
    GenericGump* wide = Open(layout, {u"abc"});
    SetFrame565(false);
    ASSERT_EQ(plain->FrameWidth(0), wide->FrameWidth(0));
    for (int y = 0; y < plain->FrameHeight(0); ++y)
        for (int x = 0; x < plain->FrameWidth(0); ++x) ASSERT_EQ(ImageAt(plain, x, y), ImageAt(wide, x, y)) << x << "," << y;
}

TEST_F(DialogTest, HitTestingFollowsTheElementRectangles) {
    // The page-1 pictures cover columns 0 to 19 and 40 to 59 on rows 0 to 9. The page-2 picture
    // fills columns 20 to 39.
    GenericGump* g = Open("{gumppic 0 0 200}{gumppic 40 0 200}{page 2}{gumppic 20 0 200}");
    EXPECT_TRUE(g->HitTest(0, 0));
    EXPECT_TRUE(g->HitTest(59, 9));
    EXPECT_FALSE(g->HitTest(30, 5));  // inside the image, between the pictures (page 2 is hidden)
    // Row 10 lies just below the 10-pixel-high pictures.
    EXPECT_FALSE(g->HitTest(10, 10));
    g->SetPage(2);
    EXPECT_TRUE(g->HitTest(30, 5));
}

TEST_F(DialogTest, HtmlBoxesAreChildrenShownOnTheirPage) {
    // The first box is on page 1, which is shown at open. The second is on page 2 and starts
    // hidden. Both boxes draw their text from index 0.
    GenericGump* g = Open("{page 1}{htmlgump 10 20 100 50 0 1 0}{page 2}{htmlgump 0 0 30 30 0 0 1}", {u"<b>hi</b>"});
    ASSERT_NE(g->elements[0]->htmlBox, nullptr);
    const CGump* box = g->elements[0]->htmlBox;
    EXPECT_TRUE(box->IsHtmlBox());
    EXPECT_EQ(box->parent, g);
    EXPECT_EQ(box->x, 10);
    EXPECT_EQ(box->y, 20);
    EXPECT_EQ(box->width, 100);
    EXPECT_TRUE(box->visible);
    EXPECT_FALSE(g->elements[1]->htmlBox->visible);
    g->SetPage(2);
    g->Rebuild();
    EXPECT_FALSE(box->visible);
    EXPECT_TRUE(g->elements[1]->htmlBox->visible);
}

// --- the mouse and the reply ----------------------------------------------------------------------

const std::string kFiveCommands =
    "{page 0}{resizepic 0 0 100 200 100}{page 1}{button 10 10 200 201 0 2 0}{page 2}{button 10 40 200 201 1 0 7}";

TEST_F(DialogTest, APageButtonTurnsThePageAndAReplyButtonRepliesAndCloses) {
    // The dialog opens at screen position (50, 60). Press, Release and Click add that offset to
    // the local points.
    GenericGump* g = Open(kFiveCommands, {}, 0x1234, 7, 50, 60);
    EXPECT_EQ(g->currentPage, 1);
    Press(g, 15, 15);
    // While held, the page button shows its pressed art.
    EXPECT_EQ(ImageAt(g, 15, 15), kDownColour);
    Release(g, 15, 15);
    // The page button's type 0 and page 2 turn the page without sending anything, and the dialog's
    // name is updated.
    EXPECT_EQ(g->currentPage, 2);
    EXPECT_STREQ(g->name, "generic gump id=7 serial=0x00001234 page=2");
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(ImageAt(g, 15, 15), kPieceColour + 4);
    EXPECT_EQ(ImageAt(g, 15, 45), kUpColour);
    Click(g, 15, 45);
    // The second button has type 1 and reply id 7. It sends the reply with button 7 and closes the
    // dialog.
    EXPECT_EQ(Sent(), Reply(0x1234, 7, 7, {}, {}));
    EXPECT_EQ(GenericCount(), 0);
}

TEST_F(DialogTest, ReleasingOutsideTheButtonOnlyClearsItsPressedArt) {
    GenericGump* g = Open(kFiveCommands);
    Press(g, 15, 15);
    // (150, 80) is inside the frame but off the button.
    Release(g, 150, 80);
    EXPECT_EQ(g->currentPage, 1);
    EXPECT_EQ(ImageAt(g, 15, 15), kUpColour);
    EXPECT_EQ(g->pressedElement, nullptr);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(DialogTest, SwitchesAndEntriesComeBackDepthFirstWithTheTypedText) {
    // Radios 1 and 2 share group 1; radio 3 is alone in group 2 (nested in 1); checkbox 9
    // and the entries stand at the top.
    GenericGump* g = Open("{resizepic 0 0 100 300 200}{checkbox 0 0 210 211 0 9}{textentry 0 100 100 20 0 20 0}"
                          "{group 1}{radio 20 0 210 211 1 1}{radio 40 0 210 211 0 2}{group 2}"
                          "{radio 60 0 210 211 1 3}{group 0}{textentry 0 150 100 20 0 21 1}{button 200 150 200 201 1 0 5}",
                          {u"", u"pre"});
    // Radio 1 starts set and is cleared. Radio 3 was declared set in group 2, and it keeps its
    // state.
    Click(g, 45, 4);  // the second radio of group 1
    EXPECT_FALSE(g->FindElement(GumpElement::kRadio, 1)->state);
    EXPECT_TRUE(g->FindElement(GumpElement::kRadio, 2)->state);
    EXPECT_TRUE(g->FindElement(GumpElement::kRadio, 3)->state);  // another group: untouched
    EXPECT_EQ(ImageAt(g, 40, 0), kOnColour);
    EXPECT_EQ(ImageAt(g, 20, 0), kOffColour);
    Click(g, 45, 4);  // pressing a set radio keeps it set
    EXPECT_TRUE(g->FindElement(GumpElement::kRadio, 2)->state);
    // The checkbox starts clear, so one click sets it.
    Click(g, 2, 2);  // the checkbox toggles
    EXPECT_TRUE(g->FindElement(GumpElement::kCheckbox, 9)->state);
    // The first entry has id 20 and draws its text from index 0, which is empty. The second entry,
    // id 21, starts with "pre".
    Click(g, 5, 105);  // the first entry takes the focus
    EXPECT_EQ(CGumpManager::focus, g);
    Type("hello");
    EXPECT_EQ(g->FindElement(GumpElement::kTextEntry, 20)->text, u"hello");
    // What the partial renders left in the image is what a whole rebuild gives.
    const std::vector<uint16_t> before(g->FramePixels(0), g->FramePixels(0) + g->frames[0].rowPitch * g->FrameHeight(0));
    // The checkbox, the radios and the typed text were drawn piece by piece. A full rebuild must
    // leave the same pixels.
    g->Rebuild();
    EXPECT_EQ(before,
              std::vector<uint16_t>(g->FramePixels(0), g->FramePixels(0) + g->frames[0].rowPitch * g->FrameHeight(0)));
    // Button 5 sends the reply and closes.
    Click(g, 205, 155);
    // Depth first: the checkbox, then radio 2 (group 1), then radio 3 (group 2 inside 1);
    // the entries in layout order.
    EXPECT_EQ(Sent(), Reply(0x1234, 7, 5, {9, 2, 3}, {{20, u"hello"}, {21, u"pre"}}));
}

TEST_F(DialogTest, AFocusedEntryShowsItsCaretAndTakesOnlyDrawableCharactersUpTo239) {
    // The entry is 2000 pixels wide, so width never limits the typing.
    GenericGump* g = Open("{textentry 0 0 2000 20 0 3 0}", {u"ab"});
    EXPECT_EQ(ImageAt(g, 10, 0), 0);  // no caret before the focus
    Click(g, 1, 1);
    // At 5 pixels per glyph, "ab" ends at column 10, where the caret is drawn.
    EXPECT_EQ(ImageAt(g, 10, 0), 0x7FFF);  // "_" after "ab"
    // Tab and the navigation key add no characters.
    GumpInput::Key(GumpInput::kTab);
    GumpInput::Key(GumpInput::kNavigation + 0x25);
    Type("a\xE2\x82\xAC" "b");  // the euro sign: beyond what the text path passes
    g->HandleChar(0x20AC);       // a character the font has no glyph for
    EXPECT_EQ(g->focusedEntry->text, u"abab");
    // The text stops growing at kMaxEntry however many characters arrive.
    for (int i = 0; i < 300; ++i) g->HandleChar('z');
    EXPECT_EQ(g->focusedEntry->text.size(), GenericGump::kMaxEntry);
    GumpInput::Key(GumpInput::kBackspace);
    // Backspace and this navigation key each remove one character, leaving kMaxEntry - 2.
    GumpInput::Key(GumpInput::kNavigation + 0x2E);
    EXPECT_EQ(g->focusedEntry->text.size(), GenericGump::kMaxEntry - 2);
    // Enter lets the focus go: the caret goes with it.
    GumpInput::Key(GumpInput::kEnter);
    EXPECT_EQ(CGumpManager::focus, nullptr);
    EXPECT_EQ(g->focusedEntry, nullptr);
    EXPECT_FALSE(g->FindElement(GumpElement::kTextEntry, 3)->state);
}

TEST_F(DialogTest, BackspaceOnAnEmptyEntryChangesNothing) {
    // Text index 9 is past the empty list, so the entry starts empty.
    GenericGump* g = Open("{textentry 0 0 100 20 0 3 9}");
    Click(g, 1, 1);
    GumpInput::Key(GumpInput::kBackspace);
    EXPECT_EQ(g->focusedEntry->text, u"");
    Type("x");
    EXPECT_EQ(g->focusedEntry->text, u"x");
}

TEST_F(DialogTest, RightClickRepliesZeroAndClosesUnlessNoclose) {
    GenericGump* kept = Open("{noclose}{gumppic 0 0 200}", {}, 0x10, 1, 0, 0);
    GenericGump* closed = Open("{gumppic 0 0 200}", {}, 0x20, 2, 100, 100);
    // The noclose dialog neither replies nor closes on a right click.
    Click(kept, 5, 5, GumpInput::kRight);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(GenericCount(), 2);
    Click(closed, 5, 5, GumpInput::kRight);
    // A right click sends button 0, and the dialog closes.
    EXPECT_EQ(Sent(), Reply(0x20, 2, 0, {}, {}));
    EXPECT_EQ(GenericCount(), 1);
    EXPECT_EQ(CGumpManager::first, kept);
}

TEST_F(DialogTest, NoReplyForSerialZeroOrWithoutAConnectionButTheDialogCloses) {
    // The added page-1 button replies with id 3. Serial 0 suppresses the reply, but the dialog
    // still closes.
    Click(Open(kFiveCommands + "{page 1}{button 100 10 200 201 1 0 3}", {}, 0), 105, 15);
    EXPECT_EQ(GenericCount(), 0);
    EXPECT_TRUE(Sent().empty());
    ConnectionList::mainSocket = nullptr;
    // With no main socket, nothing can be sent, and the dialog closes anyway.
    Click(Open("{gumppic 0 0 200}"), 5, 5, GumpInput::kRight);
    EXPECT_EQ(GenericCount(), 0);
}

TEST_F(DialogTest, CloseAllLeavesANodisposeDialogOpenAndSendsNothing) {
    GenericGump* kept = Open("{nodispose}{gumppic 0 0 200}", {}, 0x10, 1);
    Open("{gumppic 0 0 200}", {}, 0x20, 2);
    // CloseAllClosable sends no reply for the dialog it closes.
    CGumpManager::CloseAllClosable();
    EXPECT_EQ(GenericCount(), 1);
    EXPECT_EQ(CGumpManager::first, kept);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(DialogTest, DraggingMovesAMovableDialogOnly) {
    GenericGump* g = Open("{gumppic 0 0 200}", {}, 1, 1, 100, 100);
    Press(g, 5, 5);
    // The press is at screen (105, 105). Moving to (130, 120) is a move of (25, 15), which takes
    // the dialog from (100, 100) to (125, 115).
    GumpInput::MouseMove(130, 120);
    Release(g, 30, 20);
    EXPECT_EQ(g->x, 125);
    EXPECT_EQ(g->y, 115);
    GenericGump* fixed = Open("{nomove}{gumppic 0 0 200}", {}, 1, 1, 300, 300);
    Press(fixed, 5, 5);
    GumpInput::MouseMove(330, 320);
    Release(fixed, 30, 20);
    EXPECT_EQ(fixed->x, 300);
    // A pressed button holds the dialog still.
    GenericGump* b = Open("{button 0 0 200 201 1 0 1}", {}, 1, 1, 400, 400);
    // The press lands on the reply button, so the move does not drag the dialog.
    Press(b, 5, 5);
    GumpInput::MouseMove(450, 450);
    EXPECT_EQ(b->x, 400);
}

// --- packets ------------------------------------------------------------------------------------

// 0xB0 as the packet table lays it out.
Bytes OpenPacket(uint32_t serial, uint32_t id, int32_t x, int32_t y, const std::string& layout,
                 const std::vector<std::u16string>& texts) {
    // Coordinates are sent as 32-bit two's complement. The layout is an ASCII string with a 16-bit
    // length. Each text has a 16-bit length in characters, followed by UTF-16BE code units.
    Bytes body = Concat({Be32(serial), Be32(id), Be32(uint32_t(x)), Be32(uint32_t(y)), Be16(uint16_t(layout.size())),
                         Bytes(layout.begin(), layout.end()), Be16(uint16_t(texts.size()))});
    for (const auto& t : texts) body = Concat({body, Be16(uint16_t(t.size())), Utf16Be(t)});
    return Concat({{0xB0}, Be16(uint16_t(body.size() + 3)), body});
}

TEST_F(DialogTest, TheOpenPacketMakesTheDialogWithItsTexts) {
    GenericGump::RegisterPackets();
    Receive(OpenPacket(0xAABBCCDD, 0x01020304, 30, 40, "{text 0 0 0 1}{textentry 0 20 50 20 0 1 0}",
                       {u"zero", u"one"}));
    ASSERT_EQ(GenericCount(), 1);
    auto* g = static_cast<GenericGump*>(CGumpManager::first);
    EXPECT_EQ(g->serial, 0xAABBCCDDu);
    EXPECT_EQ(g->gumpId, 0x01020304u);
    EXPECT_EQ(g->x, 30);
    EXPECT_EQ(g->y, 40);
    // The text uses index 1 and the entry uses index 0, so each element takes its own text from
    // the list.
    EXPECT_EQ(g->elements[0]->text, u"one");
    EXPECT_EQ(g->elements[1]->text, u"zero");
}

TEST_F(DialogTest, AShortOpenPacketMakesNothing) {
    GenericGump::RegisterPackets();
    Bytes whole = OpenPacket(1, 2, 0, 0, "{gumppic 0 0 200}", {u"abc"});
    for (size_t cut : {size_t(10), size_t(25), whole.size() - 1}) {
        // Each cut rewrites the length field to match its own size. The packet is consistent but
        // short, and no dialog may come of it.
        Bytes part(whole.begin(), whole.begin() + long(cut));
        part[1] = uint8_t(cut >> 8);
        part[2] = uint8_t(cut);
        Receive(part);
        EXPECT_EQ(GenericCount(), 0) << cut;
    }
}

TEST_F(DialogTest, NegativeCoordinatesOfTheOpenPacketAreSignedAndKeptOnScreen) {
    GenericGump::RegisterPackets();
    // The negative values are read as signed. The dialog is then moved back onto the screen.
    Receive(OpenPacket(1, 2, -5, -700, "{gumppic 0 0 200}", {}));
    ASSERT_EQ(GenericCount(), 1);
    EXPECT_EQ(CGumpManager::first->x, 0);
    EXPECT_EQ(CGumpManager::first->y, 0);
    Receive(OpenPacket(1, 3, 5000, 100, "{gumppic 0 0 200}", {}));
    // The dialog is 20 pixels wide, so x is held at 640 - 20 on the 640-pixel screen.
    EXPECT_EQ(CGumpManager::first->x, 640 - 20);
    EXPECT_EQ(CGumpManager::first->y, 100);
}

TEST_F(DialogTest, TheCloseRequestRepliesWithItsButtonAndClosesTheMatchingDialogs) {
    GenericGump::RegisterPackets();
    Open("{checkbox 0 0 210 211 1 4}", {}, 0x31, 9);
    Open("{gumppic 0 0 200}", {}, 0x32, 8);
    Open("{gumppic 0 0 200}", {}, 0x33, 9);
    // The fields are: sub-command 4, length 13, gump id 9 and button 77. The reader takes the
    // sub-command off before Dispatch, as the world's general-info path would.
    const Bytes request = Concat({{0xBF}, Be16(13), Be16(4), Be32(9), Be32(77)});
    CPacketReader r(request.data(), request.size());
    ASSERT_EQ(r.Get16(), 4);
    ASSERT_TRUE(UiGeneralInfo::Dispatch(socket, 4, r));
    // From the top of the list down: the newest dialog first.
    EXPECT_EQ(Sent(), Concat({Reply(0x33, 9, 77, {}, {}), Reply(0x31, 9, 77, {4}, {})}));
    EXPECT_EQ(GenericCount(), 1);
    EXPECT_EQ(static_cast<GenericGump*>(CGumpManager::first)->gumpId, 8u);
}

// --- drawing art run by run -------------------------------------------------------------------

TEST_F(DialogTest, ArtDrawnRunByRunMatchesTheTransparentCopy) {
    const fixture::Image art = fixture::Pattern(37, 23, 5);
    int32_t extra = 0;
    const std::vector<uint8_t> bytes = fixture::EncodeGump(art, &extra);
    ArtRecord rec;
    rec.data = bytes.data();
    rec.length = int32_t(bytes.size());
    rec.extra = extra;
    // There are three clips: the whole surface, an inner rectangle, and one that starts at
    // negative coordinates and runs past the bottom. The art is drawn at (3, 2) into surfaces
    // pre-filled with 0x1234, so untouched pixels must match as well.
    for (const Rect& clip : {Rect{0, 0, 64, 48}, Rect{9, 4, 30, 20}, Rect{-5, -5, 12, 70}}) {
        std::vector<uint16_t> runs(64 * 48, 0x1234), copy(64 * 48, 0x1234);
        const Surface a{runs.data(), 0, 64, 64, 48}, b{copy.data(), 0, 64, 64, 48};
        ASSERT_TRUE(DrawGumpRecordRuns(rec, clip, 3, 2, a));
        ASSERT_TRUE(DrawGumpRecord(GetSpanFor(SpanKind::CopyTransparent, false), rec, clip, 3, 2, b));
        EXPECT_EQ(runs, copy) << clip.left << "," << clip.top;
    }
}

// --- limits ---------------------------------------------------------------------------------------

TEST_F(DialogTest, AHugeFrameIsCutToTheDialogsLargestExtent) {
    // The frame asks for 100000 by 100000 and is cut to kMaxExtent on each side.
    GenericGump* g = Open("{resizepic 0 0 100 100000 100000}");
    EXPECT_EQ(g->FrameWidth(0), GenericGump::kMaxExtent);
    EXPECT_EQ(g->FrameHeight(0), GenericGump::kMaxExtent);
    EXPECT_EQ(ImageAt(g, 0, 0), kPieceColour + 0);
    // The right corner would start near column 99996, so column 2047 is still top edge. Row 2047
    // at that column is centre.
    EXPECT_EQ(ImageAt(g, 2047, 0), kPieceColour + 1);  // the right corner lies far outside
    EXPECT_EQ(ImageAt(g, 2047, 2047), kPieceColour + 4);
}

TEST_F(DialogTest, NegativeCoordinatesDrawOnlyTheVisiblePart) {
    // Only the bottom-right 50 by 50 of the frame is on screen. Its corner piece lands at 46 to
    // 49. The picture's visible part covers columns 0 to 9 and rows 0 to 4.
    GenericGump* g = Open("{resizepic -50 -50 100 100 100}{gumppic -10 -5 200}");
    EXPECT_EQ(g->FrameWidth(0), 50);
    EXPECT_EQ(g->FrameHeight(0), 50);
    EXPECT_EQ(ImageAt(g, 49, 49), kPieceColour + 8);
    EXPECT_EQ(ImageAt(g, 46, 0), kPieceColour + 5);
    EXPECT_EQ(ImageAt(g, 9, 4), kUpColour);
    EXPECT_EQ(ImageAt(g, 10, 4), kPieceColour + 4);
    // The point lies left of and above the image, so nothing there is hit.
    EXPECT_FALSE(g->HitTest(-5, -2));
}

TEST_F(DialogTest, GroupsNestAtMost64Deep) {
    std::string layout;
    for (int i = 1; i <= 100; ++i) layout += "{group " + std::to_string(i) + "}";
    layout += "{gumppic 0 0 200}{group 0}{gumppic 0 0 200}";
    // Group 1 has depth 1, so kMaxGroupDepth is reached by group 64. Groups opened past that are
    // not made. The picture declared in group 100 is dropped, and only the one after "{group 0}"
    // remains.
    GenericGump* g = Open(layout);
    int deepest = 0, pictures = 0;
    g->ForEachElement([&](GumpElement& e) {
        deepest = std::max(deepest, Depth(&e));
        pictures += e.kind == GumpElement::kGumpPic;
    });
    EXPECT_EQ(deepest, GenericGump::kMaxGroupDepth);
    EXPECT_EQ(pictures, 1);  // the one in group 100, which was not made, is dropped
}

TEST_F(DialogTest, TheReplyStopsAddingEntriesBeforeThePacketWouldOverflow) {
    std::string layout;
    for (int i = 0; i < 300; ++i) layout += "{textentry 0 0 10 10 0 " + std::to_string(i) + " 0}";
    layout += "{checkbox 50 50 210 211 1 99}{button 100 0 200 201 1 0 1}";
    // Every entry draws the 300-character text, which is capped at 239 characters. Each entry
    // therefore needs 2 + 2 + 478 = 482 bytes.
    GenericGump* g = Open(layout, {std::u16string(300, u'q')});
    Click(g, 105, 5);
    const Bytes sent = Sent();
    // The fixed part is 27 bytes: 3 header bytes, 12 for serial, gump id and button, 4 for the
    // switch count, 4 for switch 99 and 4 for the entry count.
    ASSERT_GE(sent.size(), 27u);
    const size_t length = size_t(sent[1]) << 8 | sent[2];
    EXPECT_EQ(length, sent.size());
    EXPECT_LE(length, GenericGump::kMaxReply);
    // One switch, then as many 239-character entries (482 bytes each) as fit.
    const size_t fit = (GenericGump::kMaxReply - 23 - 4) / 482;
    EXPECT_EQ(sent[19] << 24 | sent[20] << 16 | sent[21] << 8 | sent[22], 99);
    // Bytes 23 to 26 hold the entry count. It equals the number of whole 482-byte entries that fit
    // after the fixed 27 bytes.
    EXPECT_EQ(size_t(sent[23] << 24 | sent[24] << 16 | sent[25] << 8 | sent[26]), fit);
    EXPECT_EQ(length, 27 + fit * 482);
}

}  // namespace
