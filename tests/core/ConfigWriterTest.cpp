// The configuration writers, protected passwords, per-character paths and character data.
#include <sys/stat.h>

#include "CoreTestEnv.h"

namespace {

using zntest::readFile;
using zntest::writeFile;

// Tests of the writers over a real folder; modeOf lets them check the permission bits files end up
// with.
class ConfigWriterTest : public zntest::ConfigEnv {
protected:
    // Returns only the rwx bits, e.g. 0600, or -1 when stat fails, so a missing file never matches
    // an expected mode.
    static int modeOf(const std::string& path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
};

// An existing line is found case-insensitively, spaces round '=' allowed, and replaced by
// Key=value with CR LF while other lines keep their own endings; a directive with no line is
// appended with a bare LF, after a LF is added if the file lacked a final one.
TEST_F(ConfigWriterTest, SingleDirectiveReplacesInPlaceOrAppends) {
    struct Case {
        const char* before;
        int number;
        const char* value;
        const char* after;
    } cases[] = {
        {"Sound=on\r\nmusic = on\nUser line\n", Directive::Music, "off", "Sound=on\r\nMusic=off\r\nUser line\n"},
        {"Sound=on\nMusic=on", Directive::Music, "off", "Sound=on\nMusic=off\r\n"},
        {"Sound=on\r\n", Directive::ShowTips, "off", "Sound=on\r\nShowTips=off\n"},
        {"Sound=on", Directive::ShowTips, "off", "Sound=on\nShowTips=off\n"},
        {"", Directive::ClientFirstLaunch, "no", "ClientFirstLaunch=no\n"},
        {"Sound=on\n", Directive::PlayerName, "Lord\nBob", "Sound=on\n"},  // a line break is never written
        {"Sound=on\n", Directive::PlayerName, "Lord\rBob", "Sound=on\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.before);
        writeFile(mainFile(), c.before);
        // A value holding CR or LF is refused with a report and the file is left untouched.
        saveConfigDirective(c.number, c.value);
        EXPECT_EQ(readFile(mainFile()), c.after);
    }
    EXPECT_TRUE(logged("saveConfigDirective: the value of 'PlayerName' holds a line break; not saved.\n"));
    // No .tmp file remains beside the main file after any of these writes.
    EXPECT_FALSE(std::filesystem::exists(mainFile() + ".tmp"));
}

TEST_F(ConfigWriterTest, AMissingMainFileIsBegunInTheInstallFolder) {
    // With no main file at all, the write creates it holding just this line.
    saveConfigDirective(Directive::ClientFirstLaunch, "no");
    EXPECT_EQ(readFile(mainFile()), "ClientFirstLaunch=no\n");
}

TEST_F(ConfigWriterTest, PasswordLinesFollowTheRememberRule) {
    writeFile(mainFile(), "AcctID=bob\nAcctPassword=old\nNumPassTries=3\n");
    // While dontRememberPassword is set, writing AcctPassword or NumPassTries deletes its line and
    // RememberAcctPW=no adds none, leaving only AcctID.
    Config::dontRememberPassword = true;
    saveConfigDirectiveMain(Directive::AcctPassword, "");
    saveConfigDirectiveMain(Directive::NumPassTries, "-1");
    saveConfigDirectiveMain(Directive::RememberAcctPW, "no");
    EXPECT_EQ(readFile(mainFile()), "AcctID=bob\n");

    // The per-character file never receives them; the main-file form writes the main file.
    Config::dontRememberPassword = false;
    // With a character chosen, saveConfigDirective targets the per-character file, where the
    // AcctPassword line is removed rather than written while Sound is replaced.
    chooseCharacter("bob", "Shard", "Ann");
    std::string perCharacter = hd + "Desktop/bob/Shard/Ann/zn.cfg";
    writeFile(perCharacter, "AcctPassword=x\nSound=on\n");
    saveConfigDirective(Directive::AcctPassword, "secret");
    saveConfigDirective(Directive::Sound, "off");
    EXPECT_EQ(readFile(perCharacter), "Sound=off\r\n");
    // saveConfigDirectiveMain appends to the main file even though a character is chosen.
    saveConfigDirectiveMain(Directive::PlayerName, "Ann");
    EXPECT_EQ(readFile(mainFile()), "AcctID=bob\nPlayerName=Ann\n");
}

TEST_F(ConfigWriterTest, SecretsAreStoredProtectedAndReadBack) {
    writeFile(mainFile(), "AcctID=bob\n");
    // Starting at 0644 shows that saving a secret narrows the main file to 0600 and creates the
    // key file with 0600 too.
    chmod(mainFile().c_str(), 0644);
    saveConfigDirective(Directive::AcctPassword, "hunter2");
    std::string stored = readFile(mainFile());
    EXPECT_EQ(stored.find("hunter2"), std::string::npos);
    EXPECT_NE(stored.find("AcctPassword=enc1:"), std::string::npos);
    EXPECT_EQ(modeOf(mainFile()), 0600);
    EXPECT_EQ(modeOf(root + "/keys/secret.key"), 0600);

    // Clearing first proves the plain value comes back from the file rather than staying in
    // memory.
    Config::AcctPassword.clear();
    CApp::readConfig("zn.cfg", true);
    EXPECT_EQ(Config::AcctPassword, "hunter2");
    // No report line from the save or the read holds the plain password.
    for (auto& line : dialogs.trace) EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;

    // The same password protects differently each time (fresh nonce).
    EXPECT_NE(SecretStore::Protect("hunter2"), SecretStore::Protect("hunter2"));
    // Another user's key cannot open it: the password reads as empty.
    SecretStore::SetKeyFolder(root + "/other-keys");
    std::filesystem::create_directories(root + "/other-keys");
    CApp::readConfig("zn.cfg", true);
    EXPECT_EQ(Config::AcctPassword, "");
}

// LegacyRotate shifts each printable character within the range from space to tilde: space plus 7
// gives an apostrophe, a gives h, tilde wraps round to &, and rotating back by -7 restores the
// text.
TEST_F(ConfigWriterTest, LegacyPasswordsAreReadButNeverWritten) {
    EXPECT_EQ(SecretStore::LegacyRotate("~ a", 7), "&'h");
    EXPECT_EQ(SecretStore::LegacyRotate(SecretStore::LegacyRotate("pa ss~{}", 7), -7), "pa ss~{}");
    // Password is rotated by Config::LegacyPasswordRotation and FilterPassword by 7; reading
    // undoes both.
    writeFile(mainFile(), "Password=" + SecretStore::LegacyRotate("pa ss", Config::LegacyPasswordRotation) +
                              "\nFilterPassword=" + SecretStore::LegacyRotate("filter", 7) + "\n");
    CApp::readConfig("zn.cfg", true);
    EXPECT_EQ(Config::Password, "pa ss");
    EXPECT_EQ(Config::FilterPassword, "filter");
    // Any rewrite of the file stores the legacy lines protected.
    saveConfigDirective(Directive::Sound, "off");
    std::string text = readFile(mainFile());
    EXPECT_EQ(text.find(SecretStore::LegacyRotate("filter", 7)), std::string::npos);
    EXPECT_EQ(text.rfind("Password=enc1:", 0), 0u);
    std::string value;
    ASSERT_TRUE(getZNCfgDirective(Directive::Password, value));
    EXPECT_EQ(value, "pa ss");
    ASSERT_TRUE(getZNCfgDirective(Directive::FilterPassword, value));
    EXPECT_EQ(value, "filter");
}

// Above the separator, comments and LoginServerFile stay in place while a known option such as
// sound=off moves below; below it everything is regenerated from the settings, so keys like
// %SpeechHue or MouseThread$ and blank lines vanish.
TEST_F(ConfigWriterTest, OptionsWriterKeepsUserLinesAboveTheSeparator) {
    writeFile(mainFile(),
              "AcctID=bob\r\n; my comment\r\nsound=off\r\nLoginServerFile=mine.cfg\r\n;------------------------------\r\n"
              "Music=on\r\nMouseThread$=off\r\n%SpeechHue=5\r\nChatColorText=#000000\r\n\r\n  \r\n");
    Config::Sound = false;
    // A pending restart value is saved instead of the current one, as MouseThread=off.
    Config::SetPendingRestartOption("MouseThread", false);
    // 0x7FFF is 31 in each channel; written back each becomes 31 << 3 = 248, hence #f8f8f8.
    Config::ChatColorText = 0x7FFF;
    Config::HighlightColorEnemy = 40;
    Config::ToolTipFont = 2;
    Config::GamePlayWindowSize = "800x600";
    SaveConfigOptionsOldWay();
    std::string text = readFile(mainFile());
    const std::string head = "AcctID=bob\r\n; my comment\r\nLoginServerFile=mine.cfg\r\n;------------------------------\r\nSound=off\r\nMusic=on\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    for (const char* line : {"\r\nRememberAcctPW=off\r\n", "\r\nCombatMusic=on\r\n", "\r\nMouseThread=off\r\n",
                             "\r\nChatColorText=#f8f8f8\r\n", "\r\nHighlightColorEnemy=40\r\n",
                             "\r\nPartyMessageColor=368\r\n", "\r\nToolTipFont=2\r\n", "\r\nGamePlayWindowSize=800x600\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // Neither the dropped lines nor these options appear in the saved text.
    for (const char* absent : {"%SpeechHue", "MouseThread$", "PageFlip", "SoundVol", "FullScreenRes", "Language"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    // Saving again gives the same file: the section is regenerated, not repeated.
    SaveConfigOptionsOldWay();
    EXPECT_EQ(readFile(mainFile()), text);
}

TEST_F(ConfigWriterTest, PerCharacterOptionsNeverHoldTheAccountPassword) {
    chooseCharacter("bob", "Shard", "Ann");
    writeFile(mainFile(), "AcctID=bob\r\n");
    std::string perCharacter = hd + "Desktop/bob/Shard/Ann/zn.cfg";
    writeFile(perCharacter, "AcctPassword=x\r\nRememberAcctPW=on\r\nNumPassTries=2\r\nMy=line\r\n");
    SaveConfigOptions();
    std::string text = readFile(perCharacter);
    EXPECT_EQ(text.rfind("My=line\r\n;------------------------------\r\nSound=on\r\n", 0), 0u);
    for (const char* absent : {"AcctPassword", "RememberAcctPW", "NumPassTries"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent;
    EXPECT_NE(readFile(mainFile()).find("RememberAcctPW=off"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(hd + "Desktop/bob/Shard/Ann/chardata.mul"));

    // Without a chosen shard only the main file and the character data are saved.
    chooseCharacter("bob", "", "Ann");
    SaveConfigOptions();
    EXPECT_TRUE(logged("Servername or CApp::name no good, returning.\n"));
}

TEST_F(ConfigWriterTest, RadioOptionsKeepTheFullScreenAtLeastTheGameArea) {
    // Static so the captureless lambda can count calls.
    static int switches = 0;
    Config::fullScreenResChanged = [] { ++switches; };
    // With FullScreen on, a game area larger than FullScreenRes raises FullScreenRes to match,
    // sets gamePlayWindowSizeChanged, calls fullScreenResChanged once and logs why.
    Config::FullScreen = true;
    SetSavedRadioConfigOption("GamePlayWindowSize", "800x600");
    EXPECT_EQ(Config::GamePlayWindowSize, "800x600");
    EXPECT_EQ(Config::FullScreenRes, "800x600");
    EXPECT_TRUE(Config::gamePlayWindowSizeChanged);
    EXPECT_EQ(switches, 1);
    EXPECT_TRUE(logged("SetSavedRadioConfigOption: cannot set 'GamePlayWindowSize' to '800x600' unless 'FullScreenRes' is at least '800x600'. Setting 'FullScreenRes=800x600'\n"));

    Config::gamePlayWindowSizeChanged = false;
    SetSavedRadioConfigOption("GamePlayWindowSize", "800X600");  // same value in another case
    // 800X600 equals the current 800x600 ignoring case, so the changed flag stays clear.
    EXPECT_FALSE(Config::gamePlayWindowSizeChanged);
    // A radio option with no size rule is stored as given.
    SetSavedRadioConfigOption("Language", "Deutsch");
    EXPECT_EQ(Config::Language, "Deutsch");
    // Clearing the callback stops later tests from calling into this lambda.
    Config::fullScreenResChanged = nullptr;
}

// The sanitiser turns dot, slash, backslash, colon and a trailing space into underscores and drops
// . and .. parts; SafePathPart agrees on these names but refuses one holding a tab.
TEST_F(ConfigWriterTest, NamesBecomeSafeFolderNames) {
    struct Case {
        const char* name;
        const char* sanitised;
        const char* safe;  // SafePathPart: "" when refused
    } cases[] = {
        {"Lord.Bob", "Lord_Bob_", "Lord_Bob_"},
        {"Bob ", "Bob_", "Bob_"},
        {"a/b\\c:d", "a_b_c_d_", "a_b_c_d_"},
        {"Plain Name", "Plain Name", "Plain Name"},
        {"..", "", ""},
        {".", "", ""},
        {"", "", ""},
        {"../../etc", "etc_", "etc_"},
        {"tab\there", "tab\there", ""},
    };
    for (auto& c : cases) {
        EXPECT_EQ(SanitizeCharacterName(c.name), c.sanitised) << c.name;
        EXPECT_EQ(SafePathPart(c.name), c.safe) << c.name;
    }

    chooseCharacter("acct", "Shard One", "Lord.Bob");
    // The path is relative, built from account, shard and the sanitised character name.
    EXPECT_EQ(CharacterFilePath("zn.cfg"), "Desktop/acct/Shard One/Lord_Bob_/zn.cfg");
    ASSERT_TRUE(CreateCharacterFolder());
    // CreateCharacterFolder makes that folder with mode 0700.
    EXPECT_EQ(modeOf(hd + "Desktop/acct/Shard One/Lord_Bob_"), 0700);
    // A shard of .., . or one with a line break yields no path; so does an empty account.
    for (const char* shard : {"..", ".", "bad\nname"}) {
        chooseCharacter("acct", shard, "Bob");
        EXPECT_EQ(CharacterFilePath("zn.cfg"), "") << shard;
    }
    chooseCharacter("", "Shard", "Bob");
    EXPECT_EQ(CharacterFilePath("zn.cfg"), "");
}

TEST_F(ConfigWriterTest, CharacterDataLoadsTheDefaultSlotAndSaves) {
    // Five speech hues then five emote hues, each 16 bits little-endian, 20 bytes; speech slot 2
    // is bytes 12 and 1, giving 12 + 256 = 268, and emote slot 2 is 22 and 2, giving 22 + 512 =
    // 534.
    std::string bytes;
    for (int i = 0; i < 5; ++i) bytes += char(10 + i), bytes += char(1);   // speech 266..270
    for (int i = 0; i < 5; ++i) bytes += char(20 + i), bytes += char(2);   // emote 532..536
    chooseCharacter("acct", "Shard", "Bob");
    writeFile(hd + "Desktop/acct/Shard/Bob/chardata.mul", bytes);
    Config::DefaultChar = 2;
    CApp::LoadCharData();
    EXPECT_EQ(CApp::speechHue, 268);
    EXPECT_EQ(CApp::emoteHue, 534);

    // Speech slot 4 sits at offset 8, so 0x1234 is saved as 0x34 then 0x12.
    Config::charSpeechHues[4] = 0x1234;
    CApp::SaveCharData();
    std::string saved = readFile(hd + "Desktop/acct/Shard/Bob/chardata.mul");
    ASSERT_EQ(saved.size(), 20u);
    EXPECT_EQ(saved.substr(8, 2), "\x34\x12");

    // Without a per-character folder the data file of the install folder is used.
    chooseCharacter("acct", "Other", "Bob");
    // Shard Other has no character folder, so the same 20 bytes land in the install folder.
    CApp::SaveCharData();
    EXPECT_EQ(readFile(hd + "chardata.mul"), saved);
}

TEST_F(ConfigWriterTest, CharacterDataMissingOrShortKeepsTheDefaults) {
    // A missing file is reported and keeps speechHue at 995; a 7-byte file, shorter than the 20
    // needed, changes nothing either, so the first slots stay 690 and 549.
    CApp::LoadCharData();
    EXPECT_TRUE(logged("CApp::LoadCharData: cannot open file 'chardata.mul'.\n"));
    EXPECT_EQ(CApp::speechHue, 995);
    writeFile(hd + "chardata.mul", std::string(7, '\x01'));
    CApp::LoadCharData();
    EXPECT_EQ(CApp::speechHue, 995);
    EXPECT_EQ(Config::charSpeechHues[0], 690);
    EXPECT_EQ(Config::charEmoteHues[0], 549);
}

}  // namespace
