// The directive reader: line syntax, value forms, clamps, login lists, addresses, the
// per-character rules and the directive table itself.
#include <gmock/gmock.h>

#include <cctype>
#include <climits>
#include <functional>
#include <iterator>

#include "CoreTestEnv.h"

namespace {

using zntest::readFile;
using zntest::writeFile;

// Each test reads through the real CApp::readConfig; the fixture only adds a helper that turns a
// text into the main file first.
class ConfigReaderTest : public zntest::ConfigEnv {
protected:
    // Overwrites the main file with exactly the given text and reads it as "zn.cfg" with the
    // second argument true, the same call the per-character tests make directly; settings left by
    // earlier reads persist unless a test resets them.
    void read(const std::string& text) {
        writeFile(mainFile(), text);
        CApp::readConfig("zn.cfg", true);
    }
};

// The directive vocabulary, written out by hand: every number with its key, number 22
// having none.
TEST_F(ConfigReaderTest, TheDirectiveTableHoldsEveryKeyUnderItsNumber) {
    // One row per directive number; number 22 has no row, so the list is in ascending order with a
    // single gap.
    struct Row {
        int number;
        const char* key;
    } const rows[] = {
        {0, "CdRomDataPath"}, {1, "CacheSize"}, {2, "HdUsage"}, {3, "PlayerName"}, {4, "Password"}, {5, "Sound"},
        {6, "SoundVol"}, {7, "Music"}, {8, "MusicVol"}, {9, "ObscenityFilter"}, {10, "ObsceneWord"},
        {11, "FilterPassword"}, {12, "PageFlip"}, {13, "GDIFullScreen"}, {14, "FrameCounter"}, {15, "SavePassword"},
        {16, "FullScreen"}, {17, "FullScreenRes"}, {18, "GamePlayWindowSize"}, {19, "UserLanguageCodeString"},
        {20, "EditServer"}, {21, "UserCentral"}, {23, "ShowIntroAnim"}, {24, "use565"}, {25, "EnableMessenger"},
        {26, "ZNMessengerPing"}, {27, "autoLogIn"}, {28, "OrderCacheOnStartup"}, {29, "OrderCache"},
        {30, "RememberAcctPW"}, {31, "GlobalQueue"}, {32, "LoginServerFile"}, {33, "LoginServer"},
        {34, "BackupLoginServer"}, {35, "AcctID"}, {36, "AcctLastName"}, {37, "AcctPassword"}, {38, "NextLoginKey"},
        {39, "DefaultChar"}, {40, "MouseThread"}, {41, "Mouse"}, {42, "UseVerData"}, {43, "SaveJournal"},
        {44, "JournalSaveFile"}, {45, "JournalSaveUnicode"}, {46, "NotorietyQuery"}, {47, "UseCircleTrans"},
        {48, "CircleTransRadius"}, {49, "CircleTransPos"}, {50, "FilterPWOn"}, {51, "Footsteps"}, {52, "ShowTips"},
        {53, "LastTip"}, {54, "CurrentVer"}, {55, "BarkTimeModifier"}, {56, "ScaleBarkTimes"}, {57, "CombatHueColor"},
        {58, "FrameSkipping"}, {59, "AllowPathfind"}, {60, "HoldTabForCombat"}, {61, "OffsetGumps"},
        {62, "AutoArrangeMinimized"}, {63, "UnicodeSpeech"}, {64, "AltKeyModNum"}, {65, "Sound8Bit"},
        {66, "ReverseSpeakers"}, {67, "ChatColorSelfText"}, {68, "ChatColorSelfName"}, {69, "ChatColorOpsText"},
        {70, "ChatColorOpsName"}, {71, "ChatColorMutedText"}, {72, "ChatColorMutedName"}, {73, "ChatColorText"},
        {74, "ChatColorName"}, {75, "ChatColorMenuOption"}, {76, "ChatColorInput"}, {77, "ChatColorSystemMessage"},
        {78, "ChatColorConferenceMenuBackground"}, {79, "ChatColorCommandMenuBackground"},
        {80, "ChatColorUserListBackground"}, {81, "ChatColorTextBackground"}, {82, "ChatColorInputBackground"},
        {83, "ChatColorDialogBackground"}, {84, "ChatFontNumber"}, {85, "ChatSpaceWidth"}, {86, "ChatAntiAlias"},
        {87, "BarkFontNumber"}, {88, "ProfileColor1"}, {89, "ProfileColor2"}, {90, "HighlightColorInnocent"},
        {91, "HighlightColorFriend"}, {92, "HighlightColorCanAttack"}, {93, "HighlightColorCriminal"},
        {94, "HighlightColorEnemy"}, {95, "HighlightColorMurderer"}, {96, "AssumePlayAsGhost"}, {97, "UseToolTips"},
        {98, "ToolTipFont"}, {99, "ToolTipPreDelay"}, {100, "ToolTipTextColor"}, {101, "PopupHelpEnabled"},
        {102, "PopupHelpPreDelay"}, {103, "PopupHelpTextColor"}, {104, "PopupHelpTextFont"}, {105, "PopupHelpSticky"},
        {106, "PopupHelpPersistant"}, {107, "PartyMessageColor"}, {108, "CensorFlesh"}, {109, "CensorBlood"},
        {110, "CensoredBloodColor"}, {111, "TranslationServer"}, {112, "TranslationServerIPAddress"},
        {113, "TranslationServerTranslatorName"}, {114, "TranslationServerSystranNFWMarker"},
        {115, "TranslationServerSystranTopicalGlossaries"}, {116, "TranslationServerSystranDocumentType"},
        {117, "TranslationServerAutomatic"}, {118, "SpamLimit"}, {119, "AllowWindowResize"},
        {120, "FileManagerAddSearchPath"}, {121, "GMHelpQueueLinesPerRequest"},
        {122, "GMHelpQueueMaxCharactersPerLine"}, {123, "ColoredLighting"}, {124, "ShadedFonts"},
        {125, "ClientFirstLaunch"}, {126, "SkillReportDiff"}, {127, "ShowIncomingNames"}, {128, "StatReport"},
        {129, "LastServerID"}, {130, "DarkNights"}, {131, "AlwaysRun"}, {132, "NewbieDesktop"}, {133, "SaveDesktop"},
        {134, "CancelGumpOpen"}, {135, "FilterWeather"}, {136, "Season"}, {137, "NumPassTries"},
        {138, "TreeCanopies"}, {139, "Desolation"}, {140, "CombatMusic"}, {141, "ClientLogin"},
    };
    // Numbers 0 to 141 make 142, less the gap at 22, which gives 141 rows; adding or dropping a
    // row fails here before any per-number check.
    ASSERT_EQ(std::size(rows), 141u);
    size_t next = 0;
    // Walks every number once, and next moves on only when a row matches, so rows must stay in
    // ascending order or their numbers fall to the keyless branch and fail there.
    for (int number = 0; number <= 141; ++number) {
        if (next < std::size(rows) && rows[next].number == number) {
            const Row& row = rows[next++];
            // Both directions must hold: number to key, and key back to the same number.
            EXPECT_STREQ(Config::DirectiveKey(number), row.key) << number;
            EXPECT_EQ(Config::FindDirective(row.key), number) << row.key;
            std::string upper = row.key;
            // The unsigned char cast keeps std::toupper defined for any byte value.
            for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(Config::FindDirective(upper), number) << upper;  // keys compare without case
        } else {
            // A number with no row, here only 22, must give an empty key rather than a
            // neighbour's.
            EXPECT_STREQ(Config::DirectiveKey(number), "") << number;
        }
    }
    // One past the last number gives an empty key too, and an unknown or empty name gives -1.
    EXPECT_STREQ(Config::DirectiveKey(142), "");
    EXPECT_EQ(Config::FindDirective("Nope"), -1);
    EXPECT_EQ(Config::FindDirective(""), -1);
}

// For Sound, off, No and even true all give false while YES in any case gives true, so true is not
// among the words Sound takes as on; an empty or blank value leaves the default in place. Other
// booleans differ: EnableMessenger takes true, ZNMessengerPing takes 1 as false, AllowWindowResize
// keeps its default for maybe.
TEST_F(ConfigReaderTest, LinesApplyByTheirForms) {
    // Key and value may be split by '=' with or without spaces or by a tab, and a trailing CR LF
    // and trailing spaces are dropped, as the sOUND=YES case shows.
    struct Case {
        // Text values are copied as given, inner spaces included, but AcctID keeps only its first
        // 31 of 40 characters; comment lines, separator lines and unknown keys are passed over
        // without touching any setting.
        std::string text;
        // Some lines set more than their own field: JournalSaveFile also turns SaveJournal on
        // while SaveJournal=on alone leaves it off; Mouse=slow clears MouseThread; PageFlip=gdi
        // clears PageFlip and turns GDIFullScreen on unless an earlier GDIFullScreen=off set it
        // off; OrderCache sets OrderCacheOnStartup exactly when its comma list holds Startup,
        // overriding an earlier OrderCacheOnStartup=on.
        std::function<void()> check;
    } cases[] = {
        {"Sound = off", [] { EXPECT_FALSE(Config::Sound); }},
        {"Sound=off", [] { EXPECT_FALSE(Config::Sound); }},
        {"Sound=No", [] { EXPECT_FALSE(Config::Sound); }},
        {"Sound=true", [] { EXPECT_FALSE(Config::Sound); }},
        {"sOUND=YES  \r\nMusic\toff", [] { EXPECT_TRUE(Config::Sound); EXPECT_FALSE(Config::Music); }},
        {"Sound=\nMusic=   ", [] { EXPECT_TRUE(Config::Sound); EXPECT_TRUE(Config::Music); }},
        {"PlayerName=Lord Bob", [] { EXPECT_EQ(CApp::name, "Lord Bob"); EXPECT_EQ(Config::PlayerName, "Lord Bob"); }},
        {"AcctID=" + std::string(40, 'a'), [] { EXPECT_EQ(Config::AcctID.size(), 31u); }},
        {"; comment\nUnknownKey=1\n;------------------------------", [] { EXPECT_TRUE(Config::Sound); }},
        {"EnableMessenger=true\nZNMessengerPing=1", [] { EXPECT_TRUE(Config::EnableMessenger); EXPECT_FALSE(Config::ZNMessengerPing); }},
        {"PopupHelpSticky=1\nPopupHelpPersistant=nah", [] { EXPECT_TRUE(Config::PopupHelpSticky); EXPECT_TRUE(Config::PopupHelpPersistant); }},
        {"PopupHelpPersistant=0\nPopupHelpEnabled=false", [] {
             // Zero and false both turn these off, while an unrecognised word such as nah leaves
             // PopupHelpPersistant on; PopupHelpEnabledGiven records that a PopupHelpEnabled line
             // was read at all.
             EXPECT_FALSE(Config::PopupHelpPersistant);
             EXPECT_FALSE(Config::PopupHelpEnabled);
             EXPECT_TRUE(Config::PopupHelpEnabledGiven);
         }},
        {"GlobalQueue=on\nGlobalQueue=off", [] { EXPECT_TRUE(Config::GlobalQueue); }},
        {"AllowWindowResize=maybe", [] { EXPECT_TRUE(Config::AllowWindowResize); }},
        {"AllowWindowResize=0", [] { EXPECT_FALSE(Config::AllowWindowResize); }},
        {"MouseThread=fast", [] { EXPECT_TRUE(Config::MouseThread); }},
        {"Mouse=slow", [] { EXPECT_FALSE(Config::MouseThread); }},
        {"Mouse=medium", [] { EXPECT_TRUE(Config::MouseThread); }},
        {"PageFlip=gdi", [] { EXPECT_FALSE(Config::PageFlip); EXPECT_TRUE(Config::GDIFullScreen); }},
        {"GDIFullScreen=off\nPageFlip=GDI", [] { EXPECT_FALSE(Config::PageFlip); EXPECT_FALSE(Config::GDIFullScreen); }},
        {"OrderCache=foo, Startup ,bar", [] { EXPECT_TRUE(Config::OrderCacheOnStartup); }},
        {"OrderCacheOnStartup=on\nOrderCache=foo", [] { EXPECT_FALSE(Config::OrderCacheOnStartup); }},
        {"JournalSaveFile=journal.txt", [] { EXPECT_TRUE(Config::SaveJournal); EXPECT_EQ(Config::JournalSaveFile, "journal.txt"); }},
        {"SaveJournal=on", [] { EXPECT_FALSE(Config::SaveJournal); }},
        {"CircleTransPos=10,-20", [] { EXPECT_EQ(Config::CircleTransPos.x, 10); EXPECT_EQ(Config::CircleTransPos.y, -20); }},
        {"TranslationServer=1", [] { EXPECT_TRUE(Config::translationBridgeOn); }},
        {"TranslationServer=off", [] { EXPECT_FALSE(Config::TranslationServer); EXPECT_FALSE(Config::translationBridgeOn); }},
        {"TranslationServerIPAddress=localhost", [] {
             EXPECT_EQ(Config::TranslationServerIPAddress.address, 0x7F000001u);
             EXPECT_EQ(Config::TranslationServerIPAddress.port, 28888);
         }},
        {"EditServer=10.1.2.3,2593", [] {
             EXPECT_TRUE(Config::EditServer.numeric);
             EXPECT_EQ(Config::EditServer.address, 0x0A010203u);
             EXPECT_EQ(Config::EditServer.port, 2593);
         }},
        {"EditServer=edit.example,2593", [] {
             // A host name is marked set but not numeric, and host keeps the whole value including
             // its port text; UserCentral given a name without a port stays unset.
             EXPECT_TRUE(Config::EditServer.set);
             EXPECT_FALSE(Config::EditServer.numeric);
             EXPECT_EQ(Config::EditServer.host, "edit.example,2593");
         }},
        {"UserCentral=central.example", [] { EXPECT_FALSE(Config::UserCentral.set); }},
        // Integer forms and clamps.
        {"CacheSize=  42  ", [] { EXPECT_EQ(Config::CacheSize, 42); }},
        {"CacheSize=+7", [] { EXPECT_EQ(Config::CacheSize, 7); }},
        {"ToolTipFont=7\nPopupHelpTextFont=-3", [] { EXPECT_EQ(Config::ToolTipFont, 2); EXPECT_EQ(Config::PopupHelpTextFont, 0); }},
        {"ToolTipPreDelay=20\nPopupHelpPreDelay=5000", [] { EXPECT_EQ(Config::ToolTipPreDelay, 100); EXPECT_EQ(Config::PopupHelpPreDelay, 5000); }},
        {"SkillReportDiff=500\nLastServerID=-4", [] { EXPECT_EQ(Config::SkillReportDiff, 100); EXPECT_EQ(Config::LastServerID, 0); }},
        {"DefaultChar=7", [] { EXPECT_EQ(Config::DefaultChar, 0); }},
        {"DefaultChar=3", [] { EXPECT_EQ(Config::DefaultChar, 3); }},
        {"NextLoginKey=300", [] { EXPECT_EQ(Config::NextLoginKey, 300 & 0xFF); }},
        // Colours: "#rrggbb" and decimal 0xRRGGBB become 5:5:5; a negative value stays.
        {"CombatHueColor=#ff8000", [] { EXPECT_EQ(Config::CombatHueColor, 31 << 10 | 16 << 5); }},
        {"CombatHueColor=16744448", [] { EXPECT_EQ(Config::CombatHueColor, 31 << 10 | 16 << 5); }},
        {"CombatHueColor=-5", [] { EXPECT_EQ(Config::CombatHueColor, -5); }},
        {"HighlightColorEnemy=1153", [] { EXPECT_EQ(Config::HighlightColorEnemy, 1153); }},
    };
    // Clamp cases: ToolTipFont stays within 0..2 (7 gives 2, -3 gives 0), ToolTipPreDelay is
    // raised to 100, SkillReportDiff capped at 100, LastServerID floored at 0, DefaultChar 7 falls
    // back to 0 while 3 stays, and NextLoginKey keeps its low byte, 300 & 0xFF = 44.
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        Config::ResetToDefaults();
        // Forcing the once-per-run first-read rule to count as done keeps it from changing
        // ObscenityFilter or rewriting the file during these cases.
        Config::firstReadRuleDone = true;
        read(c.text);
        // Colour cases: #ff8000 and its decimal form 16744448 (0xFF8000) keep the top five bits of
        // each channel, 255 giving 31, 0x80 giving 16 and 0 giving 0, so 31 << 10 | 16 << 5; a
        // negative colour stays as written and HighlightColorEnemy takes 1153 unchanged.
        c.check();
    }
}

// Numbers that do not fit an int or are not numbers at all, and text values of absurd
// length: each is a report line, the line is skipped (a text value is cut instead) and
// the rest of the file still applies.
TEST_F(ConfigReaderTest, BadNumbersAndHugeValuesAreReportedAndSkipped) {
    // Five MiB of text, far above the 4096-character limit, so one value exercises the cut; the
    // last case shows a value of exactly 4096 passes without a report.
    const std::string huge(5 * 1024 * 1024, 'h');
    // Each constant is a fragment of a report line, which countLogged must find exactly once per
    // case.
    const char* kNotANumber = "is not a number; the line is skipped";
    // Out of range means outside int: 2147483647 and -2147483648 are accepted, one step further
    // either way is reported, as is a 40-digit number.
    const char* kOutOfRange = "is out of range; the line is skipped";
    // Not a colour covers a five-digit # form, non-hex digits and decimals beyond 24 bits such as
    // 16777216, which is 0xFFFFFF + 1; 16777215 and #FFffFF both give 0x7FFF, hex digits being
    // read in either case.
    const char* kNoColour = "is not a colour";
    const char* kCut = "characters long; only the first 4096 are kept";
    // Rejected lines leave the defaults, CacheSize 25, ToolTipFont 1, DefaultChar 0, NextLoginKey
    // 0, HighlightColorEnemy 144 and ChatColorText 0x7FE0, so an out-of-range value is not
    // clamped, as ToolTipFont shows; digits must fill the value after an optional sign, so 42xyz,
    // -, 4 2 and 1e5 are all refused.
    struct Case {
        std::string text;
        std::function<void()> check;
        const char* report;  // nullptr: the line is taken without a report
    } cases[] = {
        {"CircleTransPos=99999999999,1", [] { EXPECT_FALSE(Config::CircleTransPos.set); }, kOutOfRange},
        {"CircleTransPos=1,-99999999999", [] { EXPECT_FALSE(Config::CircleTransPos.set); }, kOutOfRange},
        {"CircleTransPos=10", [] { EXPECT_FALSE(Config::CircleTransPos.set); }, "is not two numbers"},
        {"CircleTransPos=1,2x", [] { EXPECT_FALSE(Config::CircleTransPos.set); }, kNotANumber},
        {"CircleTransPos=-2147483648,2147483647", [] {
             // The full int range fits each half of the pair, so neither extreme is reported.
             EXPECT_EQ(Config::CircleTransPos.x, INT_MIN);
             EXPECT_EQ(Config::CircleTransPos.y, INT_MAX);
         }, nullptr},
        {"CacheSize=2147483647", [] { EXPECT_EQ(Config::CacheSize, INT_MAX); }, nullptr},
        {"CacheSize=-2147483648", [] { EXPECT_EQ(Config::CacheSize, INT_MIN); }, nullptr},
        {"CacheSize=2147483648", [] { EXPECT_EQ(Config::CacheSize, 25); }, kOutOfRange},
        {"CacheSize=-2147483649", [] { EXPECT_EQ(Config::CacheSize, 25); }, kOutOfRange},
        {"CacheSize=" + std::string(40, '9'), [] { EXPECT_EQ(Config::CacheSize, 25); }, kOutOfRange},
        {"CacheSize=42xyz", [] { EXPECT_EQ(Config::CacheSize, 25); }, kNotANumber},
        {"CacheSize=abc", [] { EXPECT_EQ(Config::CacheSize, 25); }, kNotANumber},
        {"CacheSize=-", [] { EXPECT_EQ(Config::CacheSize, 25); }, kNotANumber},
        {"CacheSize=4 2", [] { EXPECT_EQ(Config::CacheSize, 25); }, kNotANumber},
        {"ToolTipFont=99999999999", [] { EXPECT_EQ(Config::ToolTipFont, 1); }, kOutOfRange},  // not clamped to 2
        {"DefaultChar=99999999999", [] { EXPECT_EQ(Config::DefaultChar, 0); }, kOutOfRange},
        {"NextLoginKey=4294967296", [] { EXPECT_EQ(Config::NextLoginKey, 0); }, kOutOfRange},
        {"HighlightColorEnemy=1e5", [] { EXPECT_EQ(Config::HighlightColorEnemy, 144); }, kNotANumber},
        {"ChatColorText=#12345", [] { EXPECT_EQ(Config::ChatColorText, 0x7FE0); }, kNoColour},
        {"ChatColorText=#gg0000", [] { EXPECT_EQ(Config::ChatColorText, 0x7FE0); }, kNoColour},
        {"ChatColorText=16777216", [] { EXPECT_EQ(Config::ChatColorText, 0x7FE0); }, kNoColour},
        {"ChatColorText=-99999999999", [] { EXPECT_EQ(Config::ChatColorText, 0x7FE0); }, kNoColour},
        {"ChatColorText=16777215", [] { EXPECT_EQ(Config::ChatColorText, 0x7FFF); }, nullptr},
        {"ChatColorText=#FFffFF", [] { EXPECT_EQ(Config::ChatColorText, 0x7FFF); }, nullptr},
        {"HdUsage=" + huge, [] { EXPECT_EQ(Config::HdUsage, std::string(4096, 'h')); }, kCut},
        {"JournalSaveFile=" + huge, [] { EXPECT_EQ(Config::JournalSaveFile.size(), 4096u); }, kCut},
        {"HdUsage=" + std::string(4096, 'k'), [] { EXPECT_EQ(Config::HdUsage.size(), 4096u); }, nullptr},
    };
    for (auto& c : cases) {
        // Only the first 60 characters go into the trace, so the 5 MiB cases do not flood failure
        // output.
        SCOPED_TRACE(c.text.substr(0, 60));
        Config::ResetToDefaults();
        Config::firstReadRuleDone = true;
        // Clearing the trace makes the report count cover only this case's read.
        dialogs.trace.clear();
        read(c.text + "\nSound=off\n");
        c.check();
        EXPECT_FALSE(Config::Sound);  // the next line still applies
        if (c.report) {
            EXPECT_EQ(countLogged(c.report), 1);
        } else {
            // An accepted line must produce no readConfig report at all, not just none of the
            // expected kind.
            EXPECT_FALSE(logged("CApp::readConfig:"));
        }
    }
}

// A LoginServer line in the main file is ignored: the list stays empty and currentLoginServ stays
// at -1.
TEST_F(ConfigReaderTest, LoginServersComeOnlyFromTheLoginFile) {
    read("LoginServer=1.2.3.4,5003\n");
    EXPECT_TRUE(Config::LoginServer.empty());
    EXPECT_EQ(Config::currentLoginServ, -1);

    // Ten LoginServer lines, two named then eight more, so the list overflows its cap, the extra
    // entries are dropped and one report says so.
    std::string lines = "LoginServer=1.2.3.4,5003\nLoginServer=login.example,7775\nBackupLoginServer=5.6.7.8,2593\n";
    for (int i = 0; i < 8; ++i) lines += "LoginServer=9.9.9.9,1000" + std::to_string(i) + "\n";
    writeFile(hd + "login.cfg", lines);
    // Read with the second argument false; afterwards the first server becomes current.
    CApp::readConfig("login.cfg", false);
    ASSERT_EQ(Config::LoginServer.size(), Config::kMaxLoginServers);
    EXPECT_EQ(Config::currentLoginServ, 0);
    EXPECT_TRUE(Config::LoginServer[0].numeric);
    EXPECT_EQ(Config::LoginServer[0].address, 0x01020304u);
    EXPECT_EQ(Config::LoginServer[0].port, 5003);
    // The host-name entry is stored unresolved: numeric false, the full text as host, address 0.
    EXPECT_FALSE(Config::LoginServer[1].numeric);
    EXPECT_EQ(Config::LoginServer[1].host, "login.example,7775");
    EXPECT_EQ(Config::LoginServer[1].address, 0u);
    // BackupLoginServer lines fill their own list, apart from the capped one.
    ASSERT_EQ(Config::BackupLoginServer.size(), 1u);
    EXPECT_TRUE(logged("more than 8 'LoginServer' entries"));
}

// IsNumericAddress needs four dotted groups of at most three digits and a comma port of four or
// five digits: a two- or six-digit port, three groups, a four-digit group or a trailing letter
// make it false.
TEST_F(ConfigReaderTest, NumericAddressesAndHostLookup) {
    struct Case {
        const char* text;
        bool numeric;
    } cases[] = {
        {"127.0.0.1,5003", true},  {"127.0.0.1,80", false},    {"1.2.3,5003", false},
        {"1234.1.1.1,5003", false}, {"1.2.3.4,123456", false}, {"1.2.3.4,5003x", false},
        {"1.2.3.4,59999", true},   {"host.example,5003", false},
    };
    for (auto& c : cases) EXPECT_EQ(IsNumericAddress(c.text), c.numeric) << c.text;

    uint32_t address = 0;
    uint16_t port = 0;
    EXPECT_TRUE(ResolveAddress("127.0.0.1,5003", address, port));
    EXPECT_EQ(address, 0x7F000001u);
    EXPECT_EQ(port, 5003);
    // Two-digit port: not numeric, so it goes through the host lookup, with the same result.
    address = port = 0;
    EXPECT_TRUE(ResolveAddress("127.0.0.1,80", address, port));
    EXPECT_EQ(address, 0x7F000001u);
    EXPECT_EQ(port, 80);
    // Groups of up to three digits can exceed a byte: such an address is refused.
    address = 7;
    EXPECT_FALSE(ParseNumericAddress("300.1.1.1,5003", address, port));
    EXPECT_EQ(address, 7u);
    // A failed lookup leaves the address unchanged.
    EXPECT_FALSE(ResolveAddress("no-such-host.invalid,1", address, port));
    EXPECT_EQ(address, 7u);
    // The rotating position is shared by every name: after a one-address host it stands at
    // 1, and a three-address host then goes round from its second address.
    EXPECT_EQ(TakeRotatedAddress({9}), 9u);
    std::vector<uint32_t> three = {1, 2, 3};
    // Four calls on one vector take positions 1, 2, then 3 wrapping to 0, then 1.
    uint32_t taken[] = {TakeRotatedAddress(three), TakeRotatedAddress(three), TakeRotatedAddress(three),
                        TakeRotatedAddress(three)};
    EXPECT_THAT(taken, ::testing::ElementsAre(2u, 3u, 1u, 2u));
    // A null text is fatal: EXPECT_EXIT runs the call in a separate process and requires
    // ZNReport::kFatalExitCode as its exit status.
    EXPECT_EXIT(IsNumericAddress(nullptr), ::testing::ExitedWithCode(ZNReport::kFatalExitCode), "");
}

// chooseCharacter sets account, shard and character; with all three present the per-character file
// under Desktop/acct/Shard/Bob is read instead of the main file.
TEST_F(ConfigReaderTest, PerCharacterFileSkipsTheMainOnlyDirectives) {
    chooseCharacter("acct", "Shard", "Bob");
    // FullScreen, ClientLogin and LoginServer are main-only and ignored in this file, while Sound
    // applies.
    writeFile(hd + "Desktop/acct/Shard/Bob/zn.cfg", "FullScreen=on\nClientLogin=9\nSound=off\nLoginServer=1.2.3.4,5003\n");
    writeFile(mainFile(), "Music=off\n");
    CApp::readConfig("zn.cfg", true);
    EXPECT_FALSE(Config::Sound);
    EXPECT_TRUE(Config::Music);  // the main file is not read when the per-character file is
    EXPECT_FALSE(Config::FullScreen);
    EXPECT_EQ(Config::ClientLogin, 0);
    EXPECT_TRUE(Config::LoginServer.empty());

    // The same lines from the main file apply.
    chooseCharacter("acct", "", "Bob");
    // With no shard there is no per-character file, so readConfig reads the main file, where the
    // same main-only lines take effect.
    writeFile(mainFile(), "FullScreen=on\nClientLogin=9\n");
    CApp::readConfig("zn.cfg", true);
    EXPECT_TRUE(Config::FullScreen);
    EXPECT_EQ(Config::ClientLogin, 9);
}

TEST_F(ConfigReaderTest, MissingFileIsReported) {
    CApp::readConfig("absent.cfg", false);
    // The report gives the source path and the function and is compared in full.
    EXPECT_TRUE(logged("File:client/src/shared/base/config, Function:CApp::readConfig: cannot open file ''.\n"));
}

// With firstReadRuleDone false, the first read that sees ClientLogin=1 turns ObscenityFilter off
// and rewrites that line in the main file as ObscenityFilter=off with CR LF, leaving the other
// line as written.
TEST_F(ConfigReaderTest, FirstReadOfARunSwitchesTheFilterOffForANewClient) {
    Config::firstReadRuleDone = false;
    read("ClientLogin=1\nObscenityFilter=on\n");
    EXPECT_FALSE(Config::ObscenityFilter);
    EXPECT_EQ(readFile(mainFile()), "ClientLogin=1\nObscenityFilter=off\r\n");
    // Once per run only.
    read("ObscenityFilter=on\n");
    EXPECT_TRUE(Config::ObscenityFilter);

    // After a reset, a file with ClientLogin=2 and no filter line leaves the filter at its
    // default, on.
    Config::ResetToDefaults();
    read("ClientLogin=2\n");
    EXPECT_TRUE(Config::ObscenityFilter);
}

TEST_F(ConfigReaderTest, SearchPathDirectiveAddsEachPathOnce) {
    // Twelve reads of one path add a single entry, stored with a trailing slash, so the list ends
    // at five entries rather than growing with each read.
    for (int i = 0; i < 12; ++i) read("FileManagerAddSearchPath=" + root + "/extra\n");
    EXPECT_EQ(FileManager::searchPaths().back(), root + "/extra/");
    EXPECT_EQ(FileManager::searchPaths().size(), 5u);
}

TEST_F(ConfigReaderTest, ZnCfgLookupEndsTheValueAtASpaceAndHidesSecrets) {
    // The password is written protected so the lookup log can be checked for hiding it.
    writeFile(mainFile(), "AcctPassword=" + SecretStore::Protect("hunter2") + "\nUserLanguageCodeString=deu extra\n");
    std::string value;
    // getZNCfgDirective takes the value from the main file by directive number and cuts it at the
    // first space: deu extra gives deu.
    EXPECT_TRUE(getZNCfgDirective(Directive::UserLanguageCodeString, value));
    EXPECT_EQ(value, "deu");
    EXPECT_TRUE(logged("getZNCfgDirective: found 'UserLanguageCodeString=deu extra'.\n"));
    // A secret's logged line shows (secret) in place of the stored text, so the enc1: prefix never
    // reaches the log.
    EXPECT_TRUE(logged("getZNCfgDirective: found 'AcctPassword=(secret)'.\n"));
    EXPECT_FALSE(logged("enc1:"));
    // A directive with no line in the file returns false.
    EXPECT_FALSE(getZNCfgDirective(Directive::Season, value));
}

TEST_F(ConfigReaderTest, ResetReturnsEveryChangedSettingToItsDefault) {
    // Changes a text, a number, a colour, the login list and a pending restart option, so one
    // reset can be checked against each default.
    read("Sound=off\nCacheSize=3\nHdUsage=min\nPlayerName=X\nChatColorText=#000000\n");
    Config::LoginServer.push_back({});
    Config::SetPendingRestartOption("MouseThread", false);
    Config::ResetToDefaults();
    EXPECT_TRUE(Config::Sound);
    EXPECT_EQ(Config::CacheSize, 25);
    EXPECT_EQ(Config::HdUsage, "max");
    EXPECT_EQ(CApp::name, "ZN Player");
    EXPECT_EQ(Config::ChatColorText, 0x7FE0);
    EXPECT_TRUE(Config::LoginServer.empty());
    // The restart option is found by a lower-case name, so that lookup ignores case, and its
    // pending value has been cleared.
    EXPECT_FALSE(Config::FindRestartOption("mousethread")->pendingSet);
}

}  // namespace
