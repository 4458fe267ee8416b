// The gump lines of the world snapshot: focus and modal headers, one line per top-level gump
// from the bottom of the z-order up, with its rectangle, flags and the texts it shows.
#include <gtest/gtest.h>

#include <string>

#include "app/WorldDump.h"
#include "ui/LoginUiFixtures.h"

namespace {

using WorldDumpGumps = uitest::LoginUiTest;

struct Dialog : CDialogGump {
    Dialog(int x, int y) : CDialogGump(x, y, 200, 120) {
        AddLabel(10, 4, "Say \"hi\"", 100);
        name_ = AddEntry(10, 20, 120, 16);
        secret_ = AddEntry(10, 40, 120, 16, true);
        hidden_ = AddLabel(10, 60, "not shown", 100);
        hidden_->visible = 0;
    }
    CTextEntryGump* name_;
    CTextEntryGump* secret_;
    CLabelGump* hidden_;
};

TEST_F(WorldDumpGumps, OneLinePerGumpWithItsTextsBottomFirst) {
    EXPECT_EQ(WorldDump::FormatGumps(), "focus=none\nmodal=none\n");
    auto* bottom = new Dialog(10, 20);
    bottom->name_->SetText("demo");
    bottom->secret_->SetText("pass");
    CGumpManager::SetFocus(bottom->secret_);
    CGump* box = CGumpManager::ShowWaitingGump("Please wait\\", nullptr);
    ASSERT_NE(box, nullptr);
    const std::string text = WorldDump::FormatGumps();
    char expectedBox[256];
    std::snprintf(expectedBox, sizeof expectedBox,
                  "gump=CWaitingGump type=\"waiting gump\" x=%d y=%d w=%d h=%d serial=0x00000000 minimized=0 "
                  "visible=1 focus=1 modal=1 texts=\"Please wait\\\\\"\n",
                  box->ScreenRect().left, box->ScreenRect().top, box->width, box->height);
    const std::string expected = std::string("focus=CWaitingGump\nmodal=CWaitingGump\n") +
                                 "gump=Dialog type=\"dialog gump\" x=10 y=20 w=200 h=120 serial=0x00000000 "
                                 "minimized=0 visible=1 focus=0 modal=0 texts=\"Say \\\"hi\\\"|demo|****\"\n" +
                                 expectedBox;
    EXPECT_EQ(text, expected);
}

}  // namespace
