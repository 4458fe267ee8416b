// Parsers and writers of the start-up lists.
#include "core/StartupLists.h"

#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "platform/FileSystem.h"

namespace StartupLists {

// Each record is a big-endian 16-bit id, a big-endian 16-bit length, then that many keyword bytes.
// Bytes 00 07 00 03 'b' 'o' 'w' map "bow" to 7. For a repeated keyword, emplace keeps the first
// id.
std::map<std::string, uint16_t> ParseSpeech(const std::vector<uint8_t>& data) {
    std::map<std::string, uint16_t> keywords;
    size_t pos = 0;
    // pos never passes the end, so the subtraction cannot wrap; fewer than 4 trailing bytes are
    // ignored.
    while (data.size() - pos >= 4) {
        uint16_t id = uint16_t(data[pos] << 8 | data[pos + 1]);
        size_t length = size_t(data[pos + 2] << 8 | data[pos + 3]);
        pos += 4;
        // A record that runs past the end stops the parse, but the records before it are kept.
        if (length > data.size() - pos) {
            ZNReport::warning("StartupLists::ParseSpeech: record runs past the end of 'speech.mul'. ignoring it.\n");
            break;
        }
        keywords.emplace(std::string(reinterpret_cast<const char*>(&data[pos]), length), id);
        pos += length;
    }
    return keywords;
}

std::vector<std::u16string> ParseObscene(const std::vector<uint8_t>& data) {
    std::vector<std::u16string> words;
    std::u16string line;
    auto finish = [&] {
        // Blank lines add no word, and a line longer than kMaxObsceneWordLength is cut to that
        // length.
        if (!line.empty()) words.push_back(line.substr(0, kMaxObsceneWordLength));
        line.clear();
    };
    // Each character takes two bytes, so an odd trailing byte is dropped.
    size_t units = data.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        // The 16-bit unit is little-endian, with kObsceneScramble subtracted modulo 2^16.
        // WriteObscene adds the same amount back.
        char16_t c = char16_t((data[2 * i] | data[2 * i + 1] << 8) - kObsceneScramble);
        if (c == 10 || c == 13) {
            finish();
            // A CR LF or LF CR pair ends one line only.
            if (i + 1 < units) {
                char16_t next = char16_t((data[2 * i + 2] | data[2 * i + 3] << 8) - kObsceneScramble);
                // CR LF or LF CR is skipped as one line end. LF LF counts as two line ends, and
                // the second one yields an empty line that finish drops.
                if ((next == 10 || next == 13) && next != c) ++i;
            }
        } else {
            line += c;
        }
    }
    finish();
    return words;
}

// The inverse of ParseObscene: each word is followed by an LF. Parsing the result returns the same
// list when every word is non-empty, has no CR or LF, and fits kMaxObsceneWordLength.
std::vector<uint8_t> WriteObscene(const std::vector<std::u16string>& words) {
    std::vector<uint8_t> out;
    auto put = [&](char16_t c) {
        uint16_t v = uint16_t(c + kObsceneScramble);
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    for (const auto& word : words) {
        for (char16_t c : word) put(c);
        put(10);
    }
    return out;
}

std::vector<IgnoreEntry> ParseIgnore(const std::vector<uint8_t>& data) {
    std::vector<IgnoreEntry> entries;
    constexpr size_t kRecord = kIgnoreNameLength + 4;
    // Records are of a fixed size, and a trailing partial record is ignored.
    for (size_t pos = 0; data.size() - pos >= kRecord; pos += kRecord) {
        IgnoreEntry e;
        const char* name = reinterpret_cast<const char*>(&data[pos]);
        size_t n = 0;
        while (n < kIgnoreNameLength && name[n]) ++n;
        e.name.assign(name, n);
        const uint8_t* s = &data[pos + kIgnoreNameLength];
        // The serial is little-endian: bytes 01 02 00 00 give 0x0201, which is 513.
        e.serial = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | uint32_t(s[3]) << 24;
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<uint8_t> WriteIgnore(const std::vector<IgnoreEntry>& entries) {
    std::vector<uint8_t> out;
    for (const auto& e : entries) {
        size_t start = out.size();
        // The zero fill supplies both the name's terminator and the padding of the field.
        out.resize(start + kIgnoreNameLength + 4, 0);
        // Keep a terminator inside the field, as readers of the fixed record expect.
        for (size_t i = 0; i < e.name.size() && i < kIgnoreNameLength - 1; ++i) out[start + i] = uint8_t(e.name[i]);
        for (int b = 0; b < 4; ++b) out[start + kIgnoreNameLength + b] = uint8_t(e.serial >> (8 * b));
    }
    return out;
}

// A function-local static created on the first call and shared by the loaders, the savers and
// NameFilter::Acceptable.
Lists& Current() {
    static Lists lists;
    return lists;
}

void LoadSpeech() {
    std::vector<uint8_t> data;
    // A missing or empty file leaves the current list unchanged.
    if (FileManager::load("speech.mul", data) > 0) Current().speechKeywords = ParseSpeech(data);
}

void LoadObsceneAndIgnore() {
    std::vector<uint8_t> data;
    if (FileManager::load("znobscene.lst", data) > 0) Current().obsceneWords = ParseObscene(data);
    data.clear();
    // Each list is replaced independently, only when its own file has bytes.
    if (FileManager::load("ignore.lst", data) > 0) Current().ignored = ParseIgnore(data);
}

bool SaveObsceneAndIgnore() {
    bool ok = true;
    const auto save = [&ok](const char* name, const std::vector<uint8_t>& bytes) {
        // The file is always written to the install folder, whichever search path load found it
        // on.
        const std::string path = FileManager::getHDPath() + name;
        const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        if (platform::WriteFileAtomically(path, view, false) != platform::FileResult::Ok) {
            ZNReport::warning("StartupLists::SaveObsceneAndIgnore: cannot write '%s'.\n", path.c_str());
            ok = false;
        }
    };
    save("znobscene.lst", WriteObscene(Current().obsceneWords));
    // The second file is saved even when the first fails; the result is false if either save
    // failed.
    save("ignore.lst", WriteIgnore(Current().ignored));
    return ok;
}

// Every list returns to its default-constructed, empty state.
void Clear() { Current() = Lists{}; }

}  // namespace StartupLists
