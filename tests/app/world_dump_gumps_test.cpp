// The gump lines of the world snapshot: focus and modal headers, one line per top-level gump
// from the bottom of the z-order up, with its rectangle, flags and the texts it shows.
#include <gtest/gtest.h>

#include <string>

#include "app/WorldDump.h"
#include "render/TextManager.h"
#include "ui/LoginUiFixtures.h"

namespace {

using WorldDumpGumps = uitest::LoginUiTest;

// A test dialog with a label that holds quotes, a plain entry, a masked entry and a label that is
// made invisible.
struct Dialog : CDialogGump {
    Dialog(int x, int y) : CDialogGump(x, y, 200, 120) {
        AddLabel(10, 4, "Say \"hi\"", 100);
        name_ = AddEntry(10, 20, 120, 16);
        secret_ = AddEntry(10, 40, 120, 16, true);
        hidden_ = AddLabel(10, 60, "not shown", 100);
        // An invisible label's text is left out of the gump's texts: the expected line lists only
        // three texts.
        hidden_->visible = 0;
    }
    CTextEntryGump* name_;
    CTextEntryGump* secret_;
    CLabelGump* hidden_;
};

TEST_F(WorldDumpGumps, OneLinePerGumpWithItsTextsBottomFirst) {
    // With no gumps open, only the two headers are written, each set to "none".
    EXPECT_EQ(WorldDump::FormatGumps(), "focus=none\nmodal=none\n");
    auto* bottom = new Dialog(10, 20);
    bottom->name_->SetText("demo");
    bottom->secret_->SetText("pass");
    // Focus goes to the masked entry first, but the waiting gump opened next takes both focus and
    // modal, as the headers show.
    CGumpManager::SetFocus(bottom->secret_);
    CGump* box = CGumpManager::ShowWaitingGump("Please wait\\", nullptr);
    ASSERT_NE(box, nullptr);
    const std::string text = WorldDump::FormatGumps();
    // The waiting gump's position and size are not fixed here, so the expected line is built from
    // the gump's own rectangle.
    char expectedBox[256];
    std::snprintf(expectedBox, sizeof expectedBox,
                  "gump=CWaitingGump type=\"waiting gump\" x=%d y=%d w=%d h=%d serial=0x00000000 minimized=0 "
                  "visible=1 focus=1 modal=1 texts=\"Please wait\\\\\"\n",
                  box->ScreenRect().left, box->ScreenRect().top, box->width, box->height);
    // Texts are joined with '|', and quotes and backslashes are escaped. The masked entry holding
    // "pass" shows as four asterisks.
    const std::string expected = std::string("focus=CWaitingGump\nmodal=CWaitingGump\n") +
                                 "gump=Dialog type=\"dialog gump\" x=10 y=20 w=200 h=120 serial=0x00000000 "
                                 "minimized=0 visible=1 focus=0 modal=0 texts=\"Say \\\"hi\\\"|demo|****\"\n" +
                                 expectedBox;
    EXPECT_EQ(text, expected);
}

}  // namespace

namespace {

TEST_F(WorldDumpGumps, TheJournalLineAndTheJournalWindowsTexts) {
    // Shutting the text manager down empties the journal, so it starts from no entries.
    TextManager::shutdown();
    EXPECT_EQ(WorldDump::FormatJournal(), "journal=\"\"\n");
    for (int i = 0; i < 12; ++i) TextManager::AddJournalText("Rat: squeak " + std::to_string(i), 0, 0, 0);
    TextManager::AddJournalText(std::u16string(u"Ann: h\u00e9"), 0, 0, 0);
    // With a count of 3, the last three entries are written, oldest first. The é comes out as its
    // UTF-8 bytes C3 A9.
    EXPECT_EQ(WorldDump::FormatJournal(3), "journal=\"Rat: squeak 10|Rat: squeak 11|Ann: h\xc3\xa9\"\n");
    CGump* journal = CGumpManager::OpenGump(nullptr, 7, nullptr, false, false);
    ASSERT_NE(journal, nullptr);
    const std::string gumps = WorldDump::FormatGumps();
    EXPECT_NE(gumps.find("gump=CTextGump type=\"text gump\" x=0 y=0"), std::string::npos) << gumps;
    EXPECT_NE(gumps.find("|Rat: squeak 11|Ann: h\xc3\xa9\"\n"), std::string::npos) << gumps;
    // Format() without a count starts at "Rat: squeak 3". Of the 13 entries, the last 10 are kept.
    EXPECT_NE(WorldDump::Format().find("\njournal=\"Rat: squeak 3|"), std::string::npos);
    delete journal;
    TextManager::shutdown();
}

}  // namespace
