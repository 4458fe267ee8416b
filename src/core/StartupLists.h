// The small lists read at start-up: speech keywords ("speech.mul"), the obscenity words
// ("znobscene.lst") and the ignored names ("ignore.lst"). Parsers work on bytes so that a
// damaged file is handled the same way wherever it comes from.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace StartupLists {

// The scramble offset of the obscenity list: the file holds each UTF-16 unit plus this.
constexpr uint16_t kObsceneScramble = 0x2A;
constexpr size_t kMaxObsceneWordLength = 30;
constexpr size_t kIgnoreNameLength = 30;

struct IgnoreEntry {
    std::string name;
    uint32_t serial = 0;
};

// Keyword text -> keyword id. A record that runs past the end of the data ends the list.
std::map<std::string, uint16_t> ParseSpeech(const std::vector<uint8_t>& data);
// Non-empty lines, each cut to 30 characters. A trailing odd byte is ignored.
std::vector<std::u16string> ParseObscene(const std::vector<uint8_t>& data);
std::vector<uint8_t> WriteObscene(const std::vector<std::u16string>& words);
// Fixed records of a 30-byte name and a 32-bit serial, until a short record.
std::vector<IgnoreEntry> ParseIgnore(const std::vector<uint8_t>& data);
std::vector<uint8_t> WriteIgnore(const std::vector<IgnoreEntry>& entries);

// The lists of the running client, loaded through the file manager.
struct Lists {
    std::map<std::string, uint16_t> speechKeywords;
    std::vector<std::u16string> obsceneWords;
    std::vector<IgnoreEntry> ignored;
};
Lists& Current();
void LoadSpeech();
void LoadObsceneAndIgnore();
// Writes the current obscenity words and ignored names to "znobscene.lst" and "ignore.lst"
// in the install folder, each through a temporary file and a rename; false when either
// cannot be written.
bool SaveObsceneAndIgnore();
void Clear();

}  // namespace StartupLists
