// The login-time windows driven as a player would: typing and clicking in the login window
// reaches the session with the typed texts, the password is never drawn in clear, the status
// and message boxes show the session's texts and run their follow-ups, the shard list selects
// on a click and plays on a double click or Enter, the character list, the password and
// yes/no questions, and the two creation steps.
#include "LoginUiFixtures.h"

using namespace uitest;

namespace {

class LoginWindowsTest : public LoginUiTest {
protected:
    // Declared before `windows`, so it is built before the windows made from it and destroyed
    // after them.
    FakeCommands commands;
    std::unique_ptr<GumpLoginWindows> windows;
    // Runs after the base set-up has started the screen, art, fonts and input, so each test gets
    // fresh windows over an empty FakeCommands and `commands.calls` holds only that test's calls.
    void SetUp() override {
        LoginUiTest::SetUp();
        windows = std::make_unique<GumpLoginWindows>(commands);
    }
    void TearDown() override {
        // The windows are released before the base tear-down shuts GumpInput down and unloads the
        // fonts, so they go while input and fonts are still running.
        windows.reset();
        LoginUiTest::TearDown();
    }
    static void Type(const std::string& text) { GumpInput::Text(text); }
    // ChildrenOf lists children in creation order, so the tests take [0] as the account field and
    // [1] as the password field.
    std::vector<CTextEntryGump*> LoginFields() { return ChildrenOf<CTextEntryGump>(windows->LoginWindow()); }
};

TEST_F(LoginWindowsTest, TheLoginWindowSendsTheTypedAccountAndPasswordOnLogInAndOnEnter) {
    windows->OpenLogin("", false);
    CGump* login = windows->LoginWindow();
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->IsAcctLoginGump());
    auto fields = LoginFields();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(CGumpManager::focus, fields[0]) << "an empty account name takes the keys first";
    Type("wanderer");
    GumpInput::Key(GumpInput::kTab);
    Type("s3cret pass");
    // (40, 12) is the middle of the 80 x 24 button art, clear of its transparent 4 x 4 top-left
    // corner. With the toggle still off, this first login carries "0".
    Click(Button(login, "Log In"), 40, 12);
    // Remember password, then Enter from the password field.
    Click(ChildrenOf<CToggleGump>(login).at(0));
    // Clicking the field puts the focus back in the password field, so the Enter that follows
    // comes from there and sends the second login, now with "1".
    Click(fields[1], 5, 5);
    GumpInput::Key(GumpInput::kEnter);
    Click(Button(login, "Quit"), 40, 12);
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"Login wanderer s3cret pass 0", "Login wanderer s3cret pass 1",
                                                         "Quit"}));
}

TEST_F(LoginWindowsTest, TheLoginWindowOpensWithTheRememberedAccountAndItsTexts) {
    windows->OpenLogin("keeper", true);
    CGump* login = windows->LoginWindow();
    auto fields = LoginFields();
    EXPECT_EQ(fields[0]->Text(), "keeper");
    // OpenLogin's true shows as the toggle being on, and the non-empty account name moves the
    // first focus to the password field.
    EXPECT_EQ(CGumpManager::focus, fields[1]) << "with an account name the password comes next";
    EXPECT_TRUE(ChildrenOf<CToggleGump>(login).at(0)->On());
    EXPECT_EQ(LabelsOf(login), (std::vector<std::string>{"Velmar Online", "Account Name", "Password", "Remember password"}));
    // Longer texts than 30 characters are not taken.
    Click(fields[1], 5, 5);
    Type(std::string(40, 'x'));
    // 40 typed characters leave 30, so typing past the limit drops the extra characters rather
    // than rejecting the whole text.
    EXPECT_EQ(fields[1]->Text(), std::string(30, 'x'));
    // A message over the window takes the keys while it is open and gives them back.
    windows->ShowMessage(LoginWindowKind::Login, "Connection lost", {});
    Type("y");
    GumpInput::Key(GumpInput::kEnter);
    EXPECT_TRUE(windows->MessageWindows().empty());
    EXPECT_EQ(CGumpManager::focus, fields[1]);
    // The field was already full at 30, so the 'y' could not have added anything; 30 - 1 = 29
    // shows that the Backspace reached the field, so the keys came back once the message closed.
    GumpInput::Key(GumpInput::kBackspace);
    EXPECT_EQ(fields[1]->Text(), std::string(29, 'x'));
}

TEST_F(LoginWindowsTest, ThePasswordIsNeverDrawnInClear) {
    windows->OpenLogin("acct", false);
    const std::string password = "hunter";
    // The window's own texts hold some of these letters: typing must not add any.
    DrawScreen();
    // The test font gives each character its own colour, so these counts say how many pixels of
    // 'h', 'u', 'n', 't', 'e' and 'r' were on screen before typing.
    const std::vector<int> before = GlyphPixels(password);
    Type(password);
    DrawScreen();
    EXPECT_EQ(GlyphPixels(password), before);
    // The field shows one '*' per character, where the text would stand.
    CTextEntryGump* field = LoginFields()[1];
    int sx = 0, sy = 0;
    ScreenPoint(field, 0, 0, &sx, &sy);
    const Rect inside{sx, sy, sx + field->width, sy + field->height};
    // Each '*' glyph fills 5 x 7 = 35 pixels, so "hunter" must give 6 x 35 = 210 pixels of the '*'
    // colour inside the field.
    EXPECT_EQ(CountColour(GlyphColour('*'), inside), int(password.size()) * kGlyphW * kGlyphH);
    for (int i = 0; i < int(password.size()); ++i)
        EXPECT_EQ(ScreenAt(sx + CTextEntryGump::kPad + i * kGlyphW, sy + 3), GlyphColour('*')) << i;
    // The account name is drawn as typed.
    CTextEntryGump* account = LoginFields()[0];
    ScreenPoint(account, 0, 0, &sx, &sy);
    // "acct" holds two 'c', so the account field shows 2 x 35 = 70 pixels of that colour.
    EXPECT_EQ(CountColour(GlyphColour('c'), {sx, sy, sx + account->width, sy + account->height}), 2 * kGlyphW * kGlyphH);
}

TEST_F(LoginWindowsTest, StatusAndMessageBoxesShowTheTextsAndRunTheirFollowUps) {
    windows->OpenLogin("a", false);
    windows->OpenStatus(LoginWindowKind::Login, "Connecting... ", true);
    CGump* status = windows->StatusWindow();
    ASSERT_TRUE(status);
    EXPECT_EQ(LabelsOf(status)[0], "Connecting... ");
    EXPECT_EQ(CGumpManager::modal, status);
    // Opening another replaces it.
    windows->OpenStatus(LoginWindowKind::Login, "Verifying Account... ", true);
    EXPECT_EQ(LabelsOf(windows->StatusWindow())[0], "Verifying Account... ");
    int followUps = 0;
    const std::string text = "Someone is already using this account.";
    // Both boxes stay open. The follow-ups add 1 and 10 so that the running total shows which
    // box's follow-up ran, and in what order.
    windows->ShowMessage(LoginWindowKind::Login, text, [&] { ++followUps; });
    windows->ShowMessage(LoginWindowKind::Login, "second", [&] { followUps += 10; });
    ASSERT_EQ(windows->MessageWindows().size(), 2u);
    EXPECT_EQ(LabelsOf(windows->MessageWindows()[0])[0], text);
    // The newest box is modal: a click on the login window does nothing.
    Click(Button(windows->LoginWindow(), "Log In"), 40, 12);
    EXPECT_TRUE(commands.calls.empty());
    GumpInput::Key(GumpInput::kEnter);  // the newest box's OK
    // Only the newer box ran, giving 10; the OK click below brings it to 11.
    EXPECT_EQ(followUps, 10);
    ASSERT_EQ(windows->MessageWindows().size(), 1u);
    EXPECT_EQ(CGumpManager::modal, windows->MessageWindows()[0]);
    Click(Button(windows->MessageWindows()[0], "OK"), 40, 12);
    EXPECT_EQ(followUps, 11);
    EXPECT_TRUE(windows->MessageWindows().empty());
    // The status box is modal again; its Cancel closes it and gives the login window back.
    EXPECT_EQ(CGumpManager::modal, windows->StatusWindow());
    // SetLoginActive(false) hides the login window; the status box's Cancel must bring it back and
    // return the focus to the password field, because the account "a" is not empty.
    windows->SetLoginActive(false);
    EXPECT_FALSE(windows->LoginWindow()->visible);
    Click(Button(windows->StatusWindow(), "Cancel"), 40, 12);
    EXPECT_FALSE(windows->StatusWindow());
    EXPECT_TRUE(windows->LoginWindow()->visible);
    EXPECT_EQ(CGumpManager::focus, LoginFields()[1]);
}

TEST_F(LoginWindowsTest, ALongMessageMakesItsBoxTallerSoThatTheButtonStaysBelowTheText) {
    const std::string text =
        "Either the Account Name or Password you provided were incorrect. If this is a new account your "
        "account may not be active yet. Please try again shortly.";
    // Tall glyphs (8 × 20) in the windows' font, so the text needs more rows than the plain box.
    std::vector<uint8_t> tall;
    for (int code = 32; code < 256; ++code) {
        const bool ink = code > 32 && code < 127;
        // Each glyph record is width, height and descent: 4 x 0 for the space, 8 x 20 for
        // printable codes, and nothing for the others. Each inked glyph is followed by 8 x 20
        // pixels of two bytes each, as in TestFontFile.
        tall.insert(tall.end(), {uint8_t(code == 32 ? 4 : ink ? 8 : 0), uint8_t(ink ? 20 : 0), 0});
        if (ink) tall.insert(tall.end(), 8 * 20 * 2, 0x11);
    }
    ASSERT_TRUE(FontManager::ApplyPatch(GumpWidgets::kFont, tall.data(), tall.size()));
    windows->ShowMessage(LoginWindowKind::Login, text, {});
    ASSERT_EQ(windows->MessageWindows().size(), 1u);
    CGump* box = windows->MessageWindows()[0];
    // The text starts 10 down and wraps at the box width less 20, so its bottom is 10 plus the
    // wrapped height.
    const int textBottom = 10 + FontManager::CalcInfoWrap(GumpWidgets::kFont, text, CWaitingGump::kWidth - 20).height;
    ASSERT_GT(textBottom, CWaitingGump::kHeight - 32);  // more lines than the plain box holds
    CGump* ok = Button(box, "OK");
    // The OK button must start below the text and still end inside the grown box.
    EXPECT_GE(ok->y, textBottom);
    EXPECT_LE(ok->y + ok->height, box->height);
    windows->ShowMessage(LoginWindowKind::Login, "short", {});
    // A text that fits keeps the plain box height, so only long texts make the box grow.
    EXPECT_EQ(windows->MessageWindows()[1]->height, CWaitingGump::kHeight);
}

TEST_F(LoginWindowsTest, AStatusBoxWithoutItsButtonCannotBeClosedByThePlayer) {
    windows->OpenStatus(LoginWindowKind::CharacterList, "Deleting character... ", false);
    GumpInput::Key(GumpInput::kEnter);
    // With no button, neither Enter nor Escape closes the box; only the session's CloseStatus
    // does, and that also clears the modal gump.
    GumpInput::Key(GumpInput::kEscape);
    EXPECT_TRUE(windows->StatusWindow());
    windows->CloseStatus();
    EXPECT_FALSE(windows->StatusWindow());
    EXPECT_FALSE(CGumpManager::modal);
}

TEST_F(LoginWindowsTest, TheShardListSelectsOnAClickAndPlaysOnADoubleClickOrEnter) {
    // The third value of each row shows as the percent column, and the first as the shard's
    // number.
    std::vector<ServerListRow> rows = {{7, "Aldermoor", 0, 12, 0}, {3, "Brightwater", 995, 80, 0}, {12, "Corvale", 0, 5, 0}};
    windows->OpenServerList(rows, 1, "Sorted by time zone.  Best service likely with first selection.");
    CGump* list = windows->ServerListWindow();
    ASSERT_TRUE(list);
    EXPECT_EQ(LabelsOf(list)[0], "Sorted by time zone.  Best service likely with first selection.");
    auto rowGumps = ChildrenOf<CListRowGump>(list);
    ASSERT_GE(rowGumps.size(), 3u);
    const std::vector<std::vector<std::string>> expected = {{"7", "Aldermoor", "12%"}, {"3", "Brightwater", "80%"},
                                                            {"12", "Corvale", "5%"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(std::vector<std::string>(rowGumps[i]->columns, rowGumps[i]->columns + 3), expected[i]);
        EXPECT_EQ(rowGumps[i]->hue, rows[i].hue);
        EXPECT_EQ(rowGumps[i]->selected, i == 1) << "the preselected row";
    }
    // The list keeps more row gumps than there are shards; the spare ones stay hidden.
    for (size_t i = 3; i < rowGumps.size(); ++i) EXPECT_FALSE(rowGumps[i]->visible);
    Click(rowGumps[2]);
    EXPECT_TRUE(rowGumps[2]->selected);
    EXPECT_FALSE(rowGumps[1]->selected);
    EXPECT_TRUE(commands.calls.empty()) << "a single click only selects";
    // Enter plays the selected row. Its number is 12 (Corvale), not its index 2, so SelectServer
    // takes the shard's number.
    GumpInput::Key(GumpInput::kEnter);
    DoubleClick(rowGumps[0]);
    Click(Button(list, "Zone"), 40, 12);
    Click(Button(list, "Back"), 40, 12);
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"SelectServer 12", "SelectServer 7", "SortServers 0",
                                                         "ReturnToLogin"}));
    windows->CloseServerList();
    EXPECT_FALSE(windows->ServerListWindow());
}

TEST_F(LoginWindowsTest, ALongShardListScrollsWithItsBarAndWithTheArrowKeys) {
    std::vector<ServerListRow> rows;
    for (int i = 0; i < 20; ++i) rows.push_back({i + 1, "Shard " + std::to_string(i + 1), 0, i, 0});
    windows->OpenServerList(rows, 0, "");
    CGump* list = windows->ServerListWindow();
    auto rowGumps = ChildrenOf<CListRowGump>(list);
    auto bars = ChildrenOf<CScrollBarGump>(list);
    ASSERT_EQ(bars.size(), 1u);
    // The down arrow moves the list by one row, so Shard 2 is now on top. The three wheel steps
    // below then give 2 + 3 = Shard 5.
    Click(bars[0], 8, bars[0]->height - 4);  // the down arrow
    EXPECT_EQ(rowGumps[0]->columns[1], "Shard 2");
    // The wheel over a row (or anywhere over the window) moves the list too.
    int sx = 0, sy = 0;
    ScreenPoint(rowGumps[3], 20, 5, &sx, &sy);
    EXPECT_TRUE(GumpInput::Wheel(3, sx, sy));
    EXPECT_EQ(rowGumps[0]->columns[1], "Shard 5");
    // Ten steps up from Shard 5 stop at Shard 1, so the wheel is clamped at the top; a further
    // step is refused and returns false.
    EXPECT_TRUE(GumpInput::Wheel(-10, sx, sy));
    EXPECT_EQ(rowGumps[0]->columns[1], "Shard 1");
    EXPECT_FALSE(GumpInput::Wheel(-1, sx, sy)) << "already at the top";
    // The last row by keys: the list follows the selection, and the bar with it.
    for (int i = 0; i < 25; ++i) GumpInput::Key(GumpInput::kNavigation + 0x28);
    EXPECT_EQ(rowGumps.back()->columns[1], "Shard 20");
    EXPECT_TRUE(rowGumps.back()->selected);
    EXPECT_EQ(bars[0]->First(), bars[0]->Last());
    GumpInput::Key(GumpInput::kEnter);
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"SelectServer 20"}));
    // A short list has no bar.
    windows->OpenServerList({rows[0]}, 0, "");
    EXPECT_TRUE(ChildrenOf<CScrollBarGump>(windows->ServerListWindow()).empty());
}

TEST_F(LoginWindowsTest, TheCharacterListPlaysCreatesDeletesAndCancels) {
    windows->OpenCharacterList();
    ASSERT_TRUE(windows->CharacterListExists());
    // The list stays hidden while AddCharacter fills it; ShowCharacterList makes it visible.
    EXPECT_FALSE(windows->CharacterListWindow()->visible);
    windows->AddCharacter("Ayla", 0, false);
    windows->AddCharacter("Bram", 3, true);
    windows->ShowCharacterList();
    CGump* list = windows->CharacterListWindow();
    EXPECT_TRUE(list->visible);
    auto rows = ChildrenOf<CListRowGump>(list);
    // There are five rows whatever the number of characters; each character sits in the row of its
    // slot, so Bram (slot 3) is in row 3 and rows 1, 2 and 4 are empty.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]->columns[0], "Ayla");
    EXPECT_EQ(rows[3]->columns[0], "Bram");
    Click(rows[3]);
    EXPECT_EQ(windows->SelectedSlot(), 3);
    Click(Button(list, "Play"), 40, 12);
    Click(Button(list, "Delete"), 40, 12);
    Click(Button(list, "New"), 40, 12);
    DoubleClick(rows[0]);
    // SelectSlot followed by CharacterListEnter plays slot 3 just as the Play button did.
    windows->SelectSlot(3);
    windows->CharacterListEnter();
    Click(Button(list, "Cancel"), 40, 12);
    EXPECT_EQ(commands.calls,
              (std::vector<std::string>{"PlayCharacter 3", "DeleteCharacter 3", "NewCharacter", "PlayCharacter 0",
                                        "PlayCharacter 3", "CancelCharacterList"}));
    windows->RemoveCharacter(3);
    // Removing a character blanks its row but keeps the row, so the list keeps its five slots.
    EXPECT_EQ(rows[3]->columns[0], "");
    windows->CloseCharacterList();
    EXPECT_FALSE(windows->CharacterListExists());
}

TEST_F(LoginWindowsTest, ThePasswordQueryHandsOnTheTypedTextAndTheYesNoQuestionItsYes) {
    std::vector<std::string> answers;
    windows->AskPassword("Bram", [&](const std::string& typed) { answers.push_back(typed); });
    ASSERT_TRUE(windows->PasswordWindow());
    DrawScreen();
    const std::vector<int> before = GlyphPixels("opensesame");
    Type("opensesame");
    DrawScreen();
    EXPECT_EQ(GlyphPixels("opensesame"), before);
    GumpInput::Key(GumpInput::kEnter);
    EXPECT_FALSE(windows->PasswordWindow());
    windows->AskPassword("Bram", [&](const std::string& typed) { answers.push_back(typed); });
    Type("x");
    // Cancel drops the typed "x"; only the password confirmed with Enter reaches the callback.
    Click(Button(windows->PasswordWindow(), "Cancel"), 40, 12);
    EXPECT_EQ(answers, (std::vector<std::string>{"opensesame"}));

    int yes = 0;
    windows->AskYesNo("Permanently delete Bram?", [&] { ++yes; });
    EXPECT_EQ(LabelsOf(windows->YesNoWindow())[0], "Permanently delete Bram?");
    Click(Button(windows->YesNoWindow(), "No"), 40, 12);
    EXPECT_EQ(yes, 0);
    windows->AskYesNo("Permanently delete Bram?", [&] { ++yes; });
    // Yes runs the callback once and closes the question; No closed it without running it.
    Click(Button(windows->YesNoWindow(), "Yes"), 40, 12);
    EXPECT_EQ(yes, 1);
    EXPECT_FALSE(windows->YesNoWindow());
}

TEST_F(LoginWindowsTest, CharacterCreationChecksTheNumbersAndSendsTheChoices) {
    const std::vector<CityChoice> cities = {{"Eldmarch: The Old Quarter", 0}, {"Harrow: The Docks", 3}};
    windows->OpenCreation(cities);
    CGump* c = windows->CreationWindow();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->IsCharCreationGump());
    // The name field has the focus when the window opens, so the typed name lands there without a
    // click.
    Type("Tamsin");
    auto fields = ChildrenOf<CTextEntryGump>(c);
    ASSERT_EQ(fields.size(), 10u);  // name, three attributes, three skills and their values
    auto sexes = ChildrenOf<CToggleGump>(c);
    ASSERT_EQ(sexes.size(), 2u);
    Click(sexes[1]);  // female
    struct Case {
        int field;
        std::string value;
        bool accepted;
    } cases[] = {
        {1, "61", false},  // strength above 60
        {1, "9", false},   // below 10
        {1, "40", false},  // sum 85
        {1, "35", true},
    };
    // Each case sets the strength field and tries Next. A rejected value opens a message, which
    // Enter closes before the next case. 40 gives a sum of 85, so the other two attributes hold 45
    // together; 35 gives the 80 that the created choices show.
    for (const Case& k : cases) {
        fields[size_t(k.field)]->SetText(k.value);
        Click(Button(windows->CreationWindow(), "Next"), 40, 12);
        EXPECT_EQ(windows->MessageWindows().size(), k.accepted ? 0u : 1u) << k.value;
        if (!windows->MessageWindows().empty()) GumpInput::Key(GumpInput::kEnter);
    }
    // The second step: the second city, then Done.
    auto radios = ChildrenOf<CToggleGump>(windows->CreationWindow());
    ASSERT_EQ(radios.size(), 2u);
    // The second step holds only the city radios, so the last label is the last city's name.
    EXPECT_EQ(LabelsOf(windows->CreationWindow()).back(), "Harrow: The Docks");
    Click(radios[1]);
    Click(Button(windows->CreationWindow(), "Done"), 40, 12);
    ASSERT_EQ(commands.calls, (std::vector<std::string>{"CreateCharacter Tamsin"}));
    EXPECT_EQ(commands.created.strength + commands.created.dexterity + commands.created.intelligence, 80);
    EXPECT_EQ(commands.created.skillValues[0] + commands.created.skillValues[1] + commands.created.skillValues[2], 100);
    // `city` is the chosen radio's index, 1, not the 3 stored with that city.
    EXPECT_EQ(commands.created.city, 1);
    EXPECT_TRUE(commands.created.female);
    windows->CloseCreation();
    EXPECT_FALSE(windows->CreationWindow());
}

TEST_F(LoginWindowsTest, TheLoginTimeWindowsStandInTheGameAreaAndTakeClicksThere) {
    SetGameAreaOffset(80, 60);
    windows->OpenLogin("a", false);
    windows->OpenStatus(LoginWindowKind::Login, "Connecting... ", true);
    // Centred on (320, 240) of the game area, like the status box.
    const Rect login = windows->LoginWindow()->ScreenRect(), status = windows->StatusWindow()->ScreenRect();
    // A rectangle centred on x has left + right = 2x. Here the centre is 320 into the game area,
    // which starts 80 to the right: 2 x 400 = 800.
    EXPECT_EQ(login.left + login.right, 2 * (80 + 320));
    EXPECT_EQ(status.left + status.right, 2 * (80 + 320));
    EXPECT_EQ(status.top + status.bottom, 2 * (60 + 240));
    Click(Button(windows->StatusWindow(), "Cancel"), 40, 12);
    EXPECT_FALSE(windows->StatusWindow());
    Click(Button(windows->LoginWindow(), "Log In"), 40, 12);
    // The password was never typed, so the login carries an empty password between the two spaces.
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"Login a  0"}));
}

TEST_F(LoginWindowsTest, CloseAllClosesEveryLoginWindow) {
    windows->OpenLogin("a", false);
    windows->OpenStatus(LoginWindowKind::Login, "Connecting... ", true);
    windows->ShowMessage(LoginWindowKind::Login, "m", {});
    windows->ShowTip("A tip.", 200, 100);
    windows->CloseAll();
    EXPECT_FALSE(windows->LoginExists());
    EXPECT_FALSE(windows->StatusWindow());
    EXPECT_FALSE(windows->TipWindow());
    EXPECT_TRUE(windows->MessageWindows().empty());
    // CGumpManager::first is null, so CloseAll left no gump at all, the tip included.
    EXPECT_FALSE(CGumpManager::first);
}

}  // namespace
