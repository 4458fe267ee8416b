// The configuration reader, the single-directive writers, the per-character paths and the
// character data file "chardata.mul".
#include <cstring>

#include "core/App.h"
#include "core/Config.h"
#include "core/ConfigFile.h"
#include "core/FileManager.h"
#include "core/SecretStore.h"
#include "core/ZNReport.h"
#include "platform/FileSystem.h"

namespace {

using ConfigFile::kMainFile;
// The character data file is looked for first in the character's folder and then on the search
// paths.
constexpr const char* kCharDataFile = "chardata.mul";
// Each slot holds a speech hue and an emote hue of two bytes each. All speech hues come first,
// then all emote hues, each stored low byte first. With 5 slots, for example, the file would be 20
// bytes, with speech hues at bytes 0 to 9 and emote hues at 10 to 19.
constexpr size_t kCharDataSize = 2 * 2 * Config::kCharacterSlots;

// ConfigOptions.cpp holds the same three directives for the options writer. Together the two lists
// decide which password lines a per-character file, or a password the user chose not to remember,
// loses, so a change belongs in both.
bool isPasswordLine(int number) {
    return number == Directive::AcctPassword || number == Directive::RememberAcctPW ||
           number == Directive::NumPassTries;
}

// The per-character copy of a file when one is in use and can be read.
bool readCharacterFile(const char* fileName, ConfigFile::Text& text) {
    // An empty path means no shard or character is known, or a name part was refused; then there
    // is no per-character copy to read.
    std::string path = CharacterFilePath(fileName);
    return !path.empty() && ConfigFile::Read(path, text);
}

// Writes one directive into the character's copy of the main file when that copy exists and
// mainOnly is false. Otherwise it writes into the main file, which ReadMain begins empty when it
// exists nowhere.
void saveDirective(int number, const char* rawValue, bool mainOnly) {
    const char* who = "saveConfigDirective";
    const char* key = Config::DirectiveKey(number);
    // An empty key marks a number with no directive, so nothing is written.
    if (!*key) {
        ZNReport::error("%s: unknown directive %d.\n", who, number);
        return;
    }
    // A null value is saved as a line with nothing after the '='.
    std::string value = rawValue ? rawValue : "";
    // A line break would end the line early and let the rest read as further directives.
    if (value.find_first_of("\r\n") != std::string::npos) {
        ZNReport::error("%s: the value of '%s' holds a line break; not saved.\n", who, key);
        return;
    }
    ConfigFile::Text text;
    // The per-character copy is used only when it exists and can be read; a missing copy is not
    // created here, and the main file is used instead.
    bool perCharacter = !mainOnly && readCharacterFile(kMainFile, text);
    if (!perCharacter && !ConfigFile::ReadMain(text, who)) return;

    // The account password lines stay out of the per-character file, and out of every file
    // while the user has chosen not to remember the password: an existing line is removed.
    bool blocked = isPasswordLine(number) && (perCharacter || Config::dontRememberPassword);
    // An empty value is written as it is, which clears the secret. A blocked value is never
    // written, so it is not protected either.
    if (Config::IsSecretDirective(number) && !value.empty() && !blocked) {
        value = SecretStore::Protect(value);
        if (value.empty()) return;  // never stored in the clear
    }

    // Replace the first line of this directive in place; every other byte is kept.
    const std::string& old = text.content;
    // lineStart stays npos when no line of this directive is found.
    size_t pos = 0, lineStart = std::string::npos, lineEnd = 0;
    while (pos < old.size()) {
        size_t end = old.find('\n', pos);
        // Each segment runs through its '\n', so a replaced line takes its own line end with it,
        // and a last line without a line end stops at the content's size. For "A=1\r\nB=2" the
        // segments are bytes 0 to 4 and 5 to 7.
        end = end == std::string::npos ? old.size() : end + 1;
        // Only the first line of this directive is replaced; any later line for it is left as it
        // is.
        if (ConfigFile::DirectiveOf(old.substr(pos, end - pos)) == number) {
            lineStart = pos;
            lineEnd = end;
            break;
        }
        pos = end;
    }
    std::string content;
    if (lineStart != std::string::npos) {
        content = old.substr(0, lineStart);
        // A blocked directive loses its line, which is how a stored password is removed. Otherwise
        // the new line ends in \r\n, whatever the old line ended with.
        if (!blocked) content += std::string(key) + "=" + value + "\r\n";
        content += old.substr(lineEnd);
    } else {
        // There is nothing to remove and nothing to add, so the file is not rewritten.
        if (blocked) return;
        content = old;
        // This keeps the new line from joining an old last line that has no line end.
        if (!content.empty() && content.back() != '\n') content += '\n';
        content += std::string(key) + "=" + value + "\n";
    }
    // The text is written back at the path it came from, so a per-character value stays in the
    // per-character file.
    ConfigFile::Replace(text.path, content, who);
}

}  // namespace

// Applies each line of the character's copy of the main file when perCharacter is set and that
// copy exists; otherwise it applies fileName, found through the file manager.
void CApp::readConfig(const char* fileName, bool perCharacter) {
    ConfigFile::Text text;
    bool perCharacterOpened = perCharacter && readCharacterFile(kMainFile, text);
    // A null fileName counts as a file that cannot be opened.
    if (!perCharacterOpened && !(fileName && ConfigFile::Read(fileName, text))) {
        ZNReport::error("File:%s, Function:CApp::readConfig: cannot open file ''.\n", "client/src/shared/base/config");
        return;
    }
    for (auto& line : ConfigFile::SplitLines(text.content)) applyConfigLine(line, perCharacterOpened, !perCharacter);

    // The first read of a run: a client that has logged in at most once starts with the
    // obscenity filter off.
    if (!Config::firstReadRuleDone) {
        // The flag is set before the save, so this rule runs once per run however often the
        // configuration is read.
        Config::firstReadRuleDone = true;
        if (Config::ClientLogin == 0 || Config::ClientLogin == 1) {
            Config::ObscenityFilter = false;
            // Because this goes through saveConfigDirective, it lands in the character's copy when
            // one exists, else in the main file.
            saveConfigDirective(Directive::ObscenityFilter, "off");
        }
    }
}

// Writes to the character's copy of the main file when there is one.
void saveConfigDirective(int number, const char* value) { saveDirective(number, value, false); }

// Writes only the main file, even while a character's copy exists.
void saveConfigDirectiveMain(int number, const char* value) { saveDirective(number, value, true); }

// Reads the main file through the file manager without creating it and logs each line, a secret
// directive by its key only. It returns the first line of the wanted directive, with the value cut
// at the first space, so "KEY=a b" gives "a". It returns false, leaving value untouched, when the
// file cannot be read or holds no such line.
bool getZNCfgDirective(int number, std::string& value) {
    ConfigFile::Text text;
    if (!ConfigFile::Read(kMainFile, text)) return false;
    for (auto& line : ConfigFile::SplitLines(text.content)) {
        std::string key, rest;
        bool hasKey = Config::SplitDirectiveLine(line, key, rest);
        int found = hasKey ? Config::FindDirective(key) : -1;
        if (Config::IsSecretDirective(found)) ZNReport::message("getZNCfgDirective: found '%s=(secret)'.\n", key.c_str());
        else ZNReport::message("getZNCfgDirective: found '%s'.\n", line.c_str());
        if (found != number) continue;
        value = rest.substr(0, rest.find(' '));
        if (Config::IsSecretDirective(number)) {
            std::string plain;
            // A secret value is returned as plain text, decoded by SecretStore with
            // Config::LegacyPasswordRotation.
            SecretStore::Unprotect(value, plain, Config::LegacyPasswordRotation);
            value = plain;
        }
        return true;
    }
    return false;
}

// Gives "Desktop/account/shard/character/fileName" relative to the search paths. A null or empty
// fileName ends the path in '/', which names the folder itself.
std::string CharacterFilePath(const char* fileName) {
    if (CApp::shardName.empty() || CApp::name.empty()) return {};
    // Every part may come from outside (the shard name from the server): each is sanitised,
    // and a part that could leave the data folder gives no per-character path at all.
    std::string account = SafePathPart(Config::AcctID);
    std::string shard = SafePathPart(CApp::shardName);
    std::string character = SafePathPart(CApp::name);
    if (account.empty() || shard.empty() || character.empty()) {
        ZNReport::warning("CharacterFilePath: account, shard or character name cannot name a folder.\n");
        return {};
    }
    return "Desktop/" + account + "/" + shard + "/" + character + "/" + (fileName ? fileName : "");
}

// Creates each folder of the character's path under the install folder in turn, with mode 0700. A
// step on a folder that already exists does no harm, so success is judged only by whether the last
// path is a folder.
bool CreateCharacterFolder() {
    std::string relative = CharacterFilePath("");
    if (relative.empty()) return false;
    std::string path = FileManager::getHDPath();
    // The relative path always ends in '/', so each find hits a slash, and after the last one pos
    // reaches the end. "Desktop/a/s/c/" makes Desktop/, then Desktop/a/, Desktop/a/s/ and
    // Desktop/a/s/c/.
    for (size_t pos = 0; pos < relative.size();) {
        size_t end = relative.find('/', pos);
        path += relative.substr(pos, end - pos) + "/";
        platform::MakeDirectory(path, 0700);
        pos = end + 1;
    }
    return platform::IsDirectory(path);
}

// Loads the hues of every slot, then takes the default character's pair as the current hues.
void CApp::LoadCharData() {
    FILE* stream = nullptr;
    std::string path = CharacterFilePath(kCharDataFile);
    if (!path.empty()) stream = FileManager::open(path, "rb");
    if (!stream) stream = FileManager::open(kCharDataFile, "rb");
    if (!stream) {
        ZNReport::message("CApp::LoadCharData: cannot open file '%s'.\n", kCharDataFile);
        return;
    }
    uint8_t bytes[kCharDataSize];
    // Exactly kCharDataSize bytes are read. A shorter file leaves every hue as it was, and bytes
    // past that size are ignored.
    size_t got = FileManager::read(bytes, 1, sizeof bytes, stream);
    FileManager::close(stream);
    if (got != sizeof bytes) {
        ZNReport::warning("CApp::LoadCharData: file '%s' holds %d bytes, not %d; defaults kept.\n", kCharDataFile,
                          int(got), int(sizeof bytes));
        return;
    }
    for (int slot = 0; slot < Config::kCharacterSlots; ++slot) {
        // Low byte first: bytes 0x34 then 0x12 give 0x1234.
        Config::charSpeechHues[slot] = uint16_t(bytes[2 * slot] | bytes[2 * slot + 1] << 8);
        // Emote hues follow all speech hues; with 5 slots, slot 1's emote hue is at byte 2*(5+1) =
        // 12.
        int emote = 2 * (Config::kCharacterSlots + slot);
        Config::charEmoteHues[slot] = uint16_t(bytes[emote] | bytes[emote + 1] << 8);
    }
    // A DefaultChar outside 0 to kCharacterSlots-1 uses slot 0.
    int slot = Config::DefaultChar >= 0 && Config::DefaultChar < Config::kCharacterSlots ? Config::DefaultChar : 0;
    speechHue = Config::charSpeechHues[slot];
    emoteHue = Config::charEmoteHues[slot];
}

// Writes the hues in the layout LoadCharData reads.
void CApp::SaveCharData() {
    uint8_t bytes[kCharDataSize];
    for (int slot = 0; slot < Config::kCharacterSlots; ++slot) {
        bytes[2 * slot] = uint8_t(Config::charSpeechHues[slot]);
        bytes[2 * slot + 1] = uint8_t(Config::charSpeechHues[slot] >> 8);
        int emote = 2 * (Config::kCharacterSlots + slot);
        bytes[emote] = uint8_t(Config::charEmoteHues[slot]);
        bytes[emote + 1] = uint8_t(Config::charEmoteHues[slot] >> 8);
    }
    FILE* stream = nullptr;
    std::string path = CharacterFilePath(kCharDataFile);
    // FileManager::open reopens a name it opened before from its recorded full path, so after
    // LoadCharData this write goes to the file that was read.
    if (!path.empty()) stream = FileManager::open(path, "wb");
    // When the character's folder does not exist, the shared file is written instead.
    if (!stream) stream = FileManager::open(kCharDataFile, "wb");
    if (!stream) {
        ZNReport::error("CApp::SaveCharData: cannot open file '%s' with mode '%s'.\n", kCharDataFile, "wb");
        return;
    }
    FileManager::write(bytes, 1, sizeof bytes, stream);
    FileManager::close(stream);
}
