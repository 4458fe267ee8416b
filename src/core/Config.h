// The configuration directives: every user setting, named after its directive key, with the
// readers and writers of the key=value files "zn.cfg", the per-character "zn.cfg",
// "login.cfg" and the per-character hue file "chardata.mul".
//
// The directive list below is the single table of the vocabulary: number, key, value form,
// type, default and limits. It declares the settings (Config::Sound, Config::SpamLimit, ...),
// fills the reader's key table and resets every setting to its default.
#pragma once
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "core/App.h"

// How a directive's value text is applied.
enum class ConfigForm : uint8_t {
    Ignored,         // recognised, no effect when read
    Bool,            // on when "on" or "yes" (any case)
    BoolTrue,        // also "true"
    BoolTrue1,       // also "true" and "1"
    BoolFast,        // also "fast"
    BoolNotFalse,    // off only for "no", "off", "false", "0"
    BoolOnlyOn,      // an on value switches it on; other values leave it
    BoolOnOff,       // "on"/"yes"/"true"/"1" on, "off"/"no"/"false"/"0" off, other values leave it
    Int,             // decimal, clamped to [lo, hi]
    Slot,            // decimal; values outside [lo, hi] are ignored
    Byte,            // decimal, low byte kept
    Colour,          // "#rrggbb" or decimal 0xRRGGBB, kept as 5:5:5; a negative value stays as given
    Hue,             // decimal hue number
    Text,            // the text, cut to hi characters when hi is non-zero
    Secret,          // a password, stored protected (see SecretStore.h)
    Address,         // numeric address or host name with optional port
    NumericAddress,  // numeric address only
    LoginList,       // appended to a login server list (only from the login configuration file)
    Special,         // handled by its own rule (PageFlip, Mouse, OrderCache, ...)
};

// A numeric IPv4 address (most significant byte first as written) with a port, or a host
// name text ("name" or "name,port") resolved when a connection is made.
struct ServerAddress {
    bool set = false;
    bool numeric = false;
    uint32_t address = 0;
    uint16_t port = 0;
    std::string host;  // the value text of a host-name entry
};

struct ScreenPoint {
    int x = 0, y = 0;
    bool set = false;
};

// FIELD(number, key, form, type, default, lo, hi); NOFIELD(number, key, form) for keys that
// are recognised but kept nowhere. For Int, lo/hi clamp (0, 0: no clamp); for Slot they are
// the accepted range; for Text, hi is the field size (0: unlimited).
// clang-format off
#define ZN_CONFIG_DIRECTIVES(FIELD, NOFIELD) \
    FIELD(0, CdRomDataPath, Text, std::string, "", 0, 259) \
    FIELD(1, CacheSize, Int, int, 25, 0, 0) \
    FIELD(2, HdUsage, Text, std::string, "max", 0, 0) \
    NOFIELD(3, PlayerName, Text) /* kept in CApp::name, see Config::PlayerName */ \
    FIELD(4, Password, Secret, std::string, "", 0, 31) \
    FIELD(5, Sound, Bool, bool, true, 0, 0) \
    FIELD(6, SoundVol, Int, int, 255, 0, 0) \
    FIELD(7, Music, Bool, bool, true, 0, 0) \
    FIELD(8, MusicVol, Int, int, 255, 0, 0) \
    FIELD(9, ObscenityFilter, Bool, bool, true, 0, 0) \
    NOFIELD(10, ObsceneWord, Ignored) \
    FIELD(11, FilterPassword, Secret, std::string, "", 0, 35) \
    FIELD(12, PageFlip, Special, bool, true, 0, 0) \
    FIELD(13, GDIFullScreen, Special, bool, false, 0, 0) \
    FIELD(14, FrameCounter, Bool, bool, false, 0, 0) \
    NOFIELD(15, SavePassword, Ignored) \
    FIELD(16, FullScreen, Bool, bool, false, 0, 0) \
    FIELD(17, FullScreenRes, Text, std::string, "640x480", 0, 511) \
    FIELD(18, GamePlayWindowSize, Text, std::string, "640x480", 0, 511) \
    NOFIELD(19, UserLanguageCodeString, Ignored) /* read through getZNCfgDirective */ \
    FIELD(20, EditServer, Address, ServerAddress, {}, 0, 0) \
    FIELD(21, UserCentral, NumericAddress, ServerAddress, {}, 0, 0) \
    FIELD(23, ShowIntroAnim, Bool, bool, false, 0, 0) \
    FIELD(24, use565, Bool, bool, false, 0, 0) \
    FIELD(25, EnableMessenger, BoolTrue, bool, true, 0, 0) \
    FIELD(26, ZNMessengerPing, BoolTrue, bool, true, 0, 0) \
    FIELD(27, autoLogIn, Bool, bool, false, 0, 0) \
    FIELD(28, OrderCacheOnStartup, Bool, bool, false, 0, 0) \
    NOFIELD(29, OrderCache, Special) \
    FIELD(30, RememberAcctPW, Bool, bool, false, 0, 0) \
    FIELD(31, GlobalQueue, BoolOnlyOn, bool, false, 0, 0) \
    FIELD(32, LoginServerFile, Text, std::string, "login.cfg", 0, 0) \
    FIELD(33, LoginServer, LoginList, std::vector<ServerAddress>, {}, 0, 8) \
    FIELD(34, BackupLoginServer, LoginList, std::vector<ServerAddress>, {}, 0, 8) \
    FIELD(35, AcctID, Text, std::string, "", 0, 31) \
    FIELD(36, AcctLastName, Text, std::string, "", 0, 31) \
    FIELD(37, AcctPassword, Secret, std::string, "", 0, 31) \
    FIELD(38, NextLoginKey, Byte, int, 0, 0, 0) \
    FIELD(39, DefaultChar, Slot, int, 0, 0, 4) \
    FIELD(40, MouseThread, BoolFast, bool, true, 0, 0) \
    NOFIELD(41, Mouse, Special) \
    FIELD(42, UseVerData, Bool, bool, true, 0, 0) \
    FIELD(43, SaveJournal, Ignored, bool, false, 0, 0) \
    FIELD(44, JournalSaveFile, Special, std::string, "", 0, 0) \
    FIELD(45, JournalSaveUnicode, Bool, bool, false, 0, 0) \
    FIELD(46, NotorietyQuery, Bool, bool, true, 0, 0) \
    FIELD(47, UseCircleTrans, Bool, bool, false, 0, 0) \
    FIELD(48, CircleTransRadius, Int, int, 64, 0, 0) \
    FIELD(49, CircleTransPos, Special, ScreenPoint, {}, 0, 0) \
    FIELD(50, FilterPWOn, Bool, bool, false, 0, 0) \
    FIELD(51, Footsteps, Bool, bool, true, 0, 0) \
    FIELD(52, ShowTips, Bool, bool, true, 0, 0) \
    FIELD(53, LastTip, Int, int, -1, 0, 0) \
    FIELD(54, CurrentVer, Int, int, -1, 0, 0) \
    FIELD(55, BarkTimeModifier, Int, int, 100, 0, 0) \
    FIELD(56, ScaleBarkTimes, Bool, bool, true, 0, 0) \
    FIELD(57, CombatHueColor, Colour, int, 0, 0, 0) \
    FIELD(58, FrameSkipping, Bool, bool, false, 0, 0) \
    FIELD(59, AllowPathfind, Bool, bool, true, 0, 0) \
    FIELD(60, HoldTabForCombat, Bool, bool, true, 0, 0) \
    FIELD(61, OffsetGumps, Bool, bool, true, 0, 0) \
    FIELD(62, AutoArrangeMinimized, Bool, bool, true, 0, 0) \
    FIELD(63, UnicodeSpeech, Bool, bool, false, 0, 0) \
    FIELD(64, AltKeyModNum, Int, int, -1, 0, 0) \
    FIELD(65, Sound8Bit, Bool, bool, false, 0, 0) \
    FIELD(66, ReverseSpeakers, Bool, bool, false, 0, 0) \
    FIELD(67, ChatColorSelfText, Colour, int, 0x7FFF, 0, 0) \
    FIELD(68, ChatColorSelfName, Colour, int, 0x3DEF, 0, 0) \
    FIELD(69, ChatColorOpsText, Colour, int, 0x7C1F, 0, 0) \
    FIELD(70, ChatColorOpsName, Colour, int, 0x3C0F, 0, 0) \
    FIELD(71, ChatColorMutedText, Colour, int, 0x001F, 0, 0) \
    FIELD(72, ChatColorMutedName, Colour, int, 0x000F, 0, 0) \
    FIELD(73, ChatColorText, Colour, int, 0x7FE0, 0, 0) \
    FIELD(74, ChatColorName, Colour, int, 0x3DE0, 0, 0) \
    FIELD(75, ChatColorMenuOption, Colour, int, 0x7FE0, 0, 0) \
    FIELD(76, ChatColorInput, Colour, int, 0x7BDE, 0, 0) \
    FIELD(77, ChatColorSystemMessage, Colour, int, 0x03E0, 0, 0) \
    FIELD(78, ChatColorConferenceMenuBackground, Colour, int, 0x0C63, 0, 0) \
    FIELD(79, ChatColorCommandMenuBackground, Colour, int, 0x0C63, 0, 0) \
    FIELD(80, ChatColorUserListBackground, Colour, int, 0, 0, 0) \
    FIELD(81, ChatColorTextBackground, Colour, int, 0, 0, 0) \
    FIELD(82, ChatColorInputBackground, Colour, int, 0, 0, 0) \
    FIELD(83, ChatColorDialogBackground, Colour, int, 0, 0, 0) \
    FIELD(84, ChatFontNumber, Int, int, 2, 0, 0) \
    FIELD(85, ChatSpaceWidth, Int, int, 6, 0, 0) \
    FIELD(86, ChatAntiAlias, Bool, bool, false, 0, 0) \
    FIELD(87, BarkFontNumber, Int, int, 0, 0, 0) \
    FIELD(88, ProfileColor1, Colour, int, 0x0860, 0, 0) \
    FIELD(89, ProfileColor2, Colour, int, 0x0860, 0, 0) \
    FIELD(90, HighlightColorInnocent, Hue, int, 89, 0, 0) \
    FIELD(91, HighlightColorFriend, Hue, int, 63, 0, 0) \
    FIELD(92, HighlightColorCanAttack, Hue, int, 946, 0, 0) \
    FIELD(93, HighlightColorCriminal, Hue, int, 946, 0, 0) \
    FIELD(94, HighlightColorEnemy, Hue, int, 144, 0, 0) \
    FIELD(95, HighlightColorMurderer, Hue, int, 34, 0, 0) \
    FIELD(96, AssumePlayAsGhost, Bool, bool, true, 0, 0) \
    FIELD(97, UseToolTips, Bool, bool, true, 0, 0) \
    FIELD(98, ToolTipFont, Int, int, 1, 0, 2) \
    FIELD(99, ToolTipPreDelay, Int, int, 1000, 100, INT_MAX) \
    FIELD(100, ToolTipTextColor, Colour, int, 0x7FFF, 0, 0) \
    FIELD(101, PopupHelpEnabled, Special, bool, true, 0, 0) \
    FIELD(102, PopupHelpPreDelay, Int, int, 1000, 100, INT_MAX) \
    FIELD(103, PopupHelpTextColor, Colour, int, 0x7FFF, 0, 0) \
    FIELD(104, PopupHelpTextFont, Int, int, 1, 0, 2) \
    FIELD(105, PopupHelpSticky, BoolTrue1, bool, false, 0, 0) \
    FIELD(106, PopupHelpPersistant, BoolNotFalse, bool, true, 0, 0) \
    FIELD(107, PartyMessageColor, Hue, int, 368, 0, 0) \
    FIELD(108, CensorFlesh, Bool, bool, false, 0, 0) \
    FIELD(109, CensorBlood, Bool, bool, false, 0, 0) \
    FIELD(110, CensoredBloodColor, Colour, int, 0x03E0, 0, 0) \
    FIELD(111, TranslationServer, Special, bool, true, 0, 0) \
    FIELD(112, TranslationServerIPAddress, Special, ServerAddress, {}, 0, 0) \
    FIELD(113, TranslationServerTranslatorName, Text, std::string, "", 0, 0) \
    FIELD(114, TranslationServerSystranNFWMarker, Text, std::string, "", 0, 0) \
    FIELD(115, TranslationServerSystranTopicalGlossaries, Text, std::string, "", 0, 0) \
    FIELD(116, TranslationServerSystranDocumentType, Text, std::string, "", 0, 0) \
    FIELD(117, TranslationServerAutomatic, BoolTrue1, bool, true, 0, 0) \
    FIELD(118, SpamLimit, Int, int, 30, 0, 0) \
    FIELD(119, AllowWindowResize, BoolOnOff, bool, true, 0, 0) \
    NOFIELD(120, FileManagerAddSearchPath, Special) \
    NOFIELD(121, GMHelpQueueLinesPerRequest, Ignored) \
    NOFIELD(122, GMHelpQueueMaxCharactersPerLine, Ignored) \
    FIELD(123, ColoredLighting, Bool, bool, true, 0, 0) \
    FIELD(124, ShadedFonts, Bool, bool, false, 0, 0) \
    FIELD(125, ClientFirstLaunch, Bool, bool, true, 0, 0) \
    FIELD(126, SkillReportDiff, Int, int, 1, INT_MIN, 100) \
    FIELD(127, ShowIncomingNames, Bool, bool, true, 0, 0) \
    FIELD(128, StatReport, Bool, bool, true, 0, 0) \
    FIELD(129, LastServerID, Int, int, 0, 0, INT_MAX) \
    FIELD(130, DarkNights, Bool, bool, false, 0, 0) \
    FIELD(131, AlwaysRun, Bool, bool, false, 0, 0) \
    FIELD(132, NewbieDesktop, Bool, bool, false, 0, 0) \
    NOFIELD(133, SaveDesktop, Ignored) \
    NOFIELD(134, CancelGumpOpen, Ignored) \
    FIELD(135, FilterWeather, Bool, bool, false, 0, 0) \
    NOFIELD(136, Season, Ignored) \
    NOFIELD(137, NumPassTries, Ignored) /* written as "-1" by the login window */ \
    FIELD(138, TreeCanopies, Bool, bool, false, 0, 0) \
    FIELD(139, Desolation, Bool, bool, true, 0, 0) \
    FIELD(140, CombatMusic, Bool, bool, true, 0, 0) \
    FIELD(141, ClientLogin, Int, int, 0, 0, 0)
// clang-format on

// Directive numbers by key: Directive::ObscenityFilter is 9.
namespace Directive {
#define ZN_CONFIG_NUMBER(number, key, ...) key = number,
enum : int { ZN_CONFIG_DIRECTIVES(ZN_CONFIG_NUMBER, ZN_CONFIG_NUMBER) };
#undef ZN_CONFIG_NUMBER
}  // namespace Directive

class Config {
public:
#define ZN_CONFIG_DECLARE(number, key, form, type, def, lo, hi) static inline type key = def;
#define ZN_CONFIG_SKIP(number, key, form)
    ZN_CONFIG_DIRECTIVES(ZN_CONFIG_DECLARE, ZN_CONFIG_SKIP)
#undef ZN_CONFIG_DECLARE
#undef ZN_CONFIG_SKIP

    // The character name last used is the application's player name.
    static inline std::string& PlayerName = CApp::name;

    // Options that have no directive of their own.
    static inline std::string Language = "English";     // written by the options writer only
    static inline bool GDIFullScreenGiven = false;      // "GDIFullScreen" was read in this run
    static inline bool PopupHelpEnabledGiven = false;   // "PopupHelpEnabled" was read in this run
    static inline bool translationBridgeOn = false;     // an on "TranslationServer" was read
    static inline bool gamePlayWindowSizeChanged = false;  // applied at the next start
    // The login window's don't-remember flag: while set, the account password lines are
    // neither read nor written.
    static inline bool dontRememberPassword = false;
    static inline int currentLoginServ = -1;  // index into LoginServer; 0 once one is added
    static inline bool firstReadRuleDone = false;  // the first-read rule of readConfig ran
    static constexpr size_t kMaxLoginServers = 8;

    // Per-character data ("chardata.mul"): speech and emote hue of each character slot.
    static constexpr int kCharacterSlots = 5;
    static inline std::array<uint16_t, kCharacterSlots> charSpeechHues = {690, 690, 690, 690, 690};
    static inline std::array<uint16_t, kCharacterSlots> charEmoteHues = {549, 549, 549, 549, 549};

    // Rotation of the legacy password form (read for migration, never written).
    static inline int LegacyPasswordRotation = 7;

    // Called when "FullScreenRes" changes while in full screen, so the display can leave
    // full screen and enter it again at the new resolution. Set by the display code.
    static inline void (*fullScreenResChanged)() = nullptr;

    // Every setting back to its default, the login lists emptied and the once-per-run rules
    // armed again.
    static void ResetToDefaults();

    // Number of a key (without regard to case; the first match in table order), or -1.
    static int FindDirective(const std::string& key);
    // The key of a number as spelled in the table; empty for an unknown number.
    static const char* DirectiveKey(int number);
    static bool IsSecretDirective(int number);
    // The setting of a key when it is a flag (or an integer), else none.
    static bool* BoolSetting(const std::string& key);
    static int* IntSetting(const std::string& key);
    // Splits a line by the reader's rules into its key (first token) and value (the rest of
    // the line after "=", spaces kept); false for a line without a key.
    static bool SplitDirectiveLine(const std::string& line, std::string& key, std::string& value);

    // Switch options (the options window's checkboxes): the flag of a key, or none.
    static bool* SwitchOption(const std::string& key);
    // Restart options take effect at the next start; the options window sets a pending
    // value, which the options writer saves.
    struct RestartOption {
        const char* key;
        bool* value;
        bool defaultValue;
        bool pendingSet;
        bool pending;
    };
    static RestartOption* FindRestartOption(const std::string& key);
    static void SetPendingRestartOption(const std::string& key, bool value);
};

// Reads one directive line into the settings (the rules of the reader, without the choice
// of file): used by CApp::readConfig. perCharacter: the line comes from the per-character
// file; loginFile: "LoginServer" lines are taken.
void applyConfigLine(const std::string& line, bool perCharacterFile, bool loginFile);

// Sets one directive in the per-character "zn.cfg" when one is in use, else in "zn.cfg",
// keeping every other line. Secret directives take the plain password and store it
// protected. A value holding a line break is refused.
void saveConfigDirective(int number, const char* value);
// The same on the main "zn.cfg" only.
void saveConfigDirectiveMain(int number, const char* value);
// Looks one directive up in the main "zn.cfg"; the value ends at a space.
bool getZNCfgDirective(int number, std::string& value);
// Regenerates the option section of "zn.cfg" and of the per-character file and saves the
// character data.
void SaveConfigOptions();
void SaveConfigOptionsOldWay();
// Sets "FullScreenRes", "GamePlayWindowSize" or "Language".
void SetSavedRadioConfigOption(const char* name, const char* value);

// Per-character files: "Desktop/<AcctID>/<shard>/<character>/<file>" relative to the data
// folder; empty when the shard or the character is not known or a part is refused.
std::string CharacterFilePath(const char* fileName);
// Creates the folders of the per-character path (mode 0700) below the install folder;
// false when there is no per-character path.
bool CreateCharacterFolder();
// The character-name rule: forbidden characters split the name, each piece is followed
// by "_", and a final space becomes "_".
std::string SanitizeCharacterName(const std::string& name);
// A path part taken from outside: sanitised, then refused ("" returned) when it is empty,
// "." or "..", or holds a control character.
std::string SafePathPart(const std::string& part);

// Addresses: "a.b.c.d,port" with 1-3 digit groups and a 4-5 digit port.
bool IsNumericAddress(const char* value);
// Parses a numeric address; false when it is not one or a number is out of range.
bool ParseNumericAddress(const std::string& value, uint32_t& address, uint16_t& port);
// Resolves a numeric address or "host[,port]" (host lookup; successive lookups of a host
// with several addresses take them in turn). A failed lookup leaves the address unchanged.
bool ResolveAddress(const std::string& value, uint32_t& address, uint16_t& port);
// One of a host's addresses by the process-wide rotating position: it advances by one per
// use and starts again at the first address when it has run past the last.
uint32_t TakeRotatedAddress(const std::vector<uint32_t>& addresses);
// Converts a colour value text ("#rrggbb", decimal 0xRRGGBB up to 16777215, or a negative
// number) to 5:5:5; false, leaving the colour, when the text is none of these.
bool ParseColourValue(const std::string& value, int& colour);
// The same, with 0 for a text that is no colour.
int ParseColourValue(const std::string& value);
