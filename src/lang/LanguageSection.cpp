// Loading and lookup of a localized string section. Every per-string table is checked
// against the string count of INFO before it is read, and the string count itself must be
// possible for the size of the image.
#include "lang/LanguageSection.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "lang/Iff.h"
#include "lang/LanguageManager.h"

namespace {
// A section image is a FORM DATA holding a FORM LANG. That form starts with an INFO chunk,
// followed by TEXT and optional table chunks in any order.
const IffTag TAG_DATA = IffMakeTag('D', 'A', 'T', 'A');
const IffTag TAG_LANG = IffMakeTag('L', 'A', 'N', 'G');
const IffTag TAG_INFO = IffMakeTag('I', 'N', 'F', 'O');
const IffTag TAG_TEXT = IffMakeTag('T', 'E', 'X', 'T');
const IffTag TAG_COLR = IffMakeTag('C', 'O', 'L', 'R');
const IffTag TAG_FONT = IffMakeTag('F', 'O', 'N', 'T');
const IffTag TAG_POSN = IffMakeTag('P', 'O', 'S', 'N');
const IffTag TAG_TIME = IffMakeTag('T', 'I', 'M', 'E');
const IffTag TAG_TKEY = IffMakeTag('T', 'K', 'E', 'Y');
const char* kSourceFile = "client/src/LanguageSection";
}  // namespace

bool LanguageSection::load(const std::string& file, const std::string& language, const std::string& section) {
    const std::string user = LanguageManager::getUserLanguageCodeString();
    const std::string def = LanguageManager::getDefaultFileExtension();
    const std::string names[] = {file + "." + language, "language\\" + file + "." + language,
                                 file + "." + user,     "language\\" + file + "." + user,
                                 file + "." + def,      "language\\" + file + "." + def};
    std::vector<uint8_t> image;
    for (size_t i = 0; i < std::size(names); ++i) {
        const std::string& name = names[i];
        // The language asked for is mostly the user language, and often the default one: a
        // name already tried is not looked for again.
        if (std::find(names, names + i, name) != names + i) continue;
        image.clear();
        int n = FileManager::load(name, image);
        // The first file with bytes decides. A parse failure is returned as is, without trying the
        // remaining names.
        if (n > 0) {
            image.resize(std::min(image.size(), size_t(n)));
            bool ok = loadImage(image.data(), image.size(), name, language, section);
            // This replaces the name loadImage stored with the name asked for, because the
            // manager's cache matches on it. fileName_ keeps the file actually read.
            file_ = file;
            return ok;
        }
    }
    ZNReport::message("LanguageSection::load: cannot load from file '%s'.\n", (file + "." + language).c_str());
    return false;
}

bool LanguageSection::loadImage(const uint8_t* image, size_t size, const std::string& fileName,
                                const std::string& language, const std::string& section) {
    *this = LanguageSection();
    file_ = fileName;
    fileName_ = fileName;
    language_ = language;
    section_ = section;
    Iff iff(image, size);
    iff.setFileName(fileName);
    if (!iff.enterForm(TAG_DATA) || !iff.enterForm(TAG_LANG) || !iff.enterChunk(TAG_INFO)) return false;
    // INFO fields come in fixed order: a text, the character size, a value, a second text, a
    // value, then the string count.
    iff.readString(infoText1_, kMaxInfoText);
    charSize_ = iff.readInt32();
    infoValue1_ = iff.readInt32();
    iff.readString(infoText2_, kMaxInfoText);
    infoValue2_ = iff.readInt32();
    int32_t count = iff.readInt32();
    if (!iff.atEndOfBlock()) iff.report("Extra data in CHUNK INFO.", "LanguageSection::load:");
    iff.exitChunk(TAG_INFO);
    if (charSize_ != 1 && charSize_ != 2) {
        iff.report("Illegal character size.", "LanguageSection::load:");
        return false;
    }
    if (count <= 0) {
        iff.report("stringCount <= 0.", "LanguageSection::load:");
        return false;
    }
    // Every string takes at least its terminator: a count the image cannot hold is damage.
    if (size_t(count) > size / size_t(charSize_)) {
        iff.report("stringCount larger than the file.", "LanguageSection::load:");
        return false;
    }
    stringCount_ = count;
    // Strings start empty and not present. Only TEXT marks them present, so a section without TEXT
    // still loads but every lookup returns null.
    strings_.assign(size_t(count), std::u16string());
    present_.assign(size_t(count), false);

    while (!iff.atEndOfBlock()) {
        if (iff.isChunk(TAG_TEXT)) {
            iff.enterChunk(TAG_TEXT);
            loadText(iff);
            iff.exitChunk(TAG_TEXT);
        } else if (iff.isChunk(TAG_COLR)) {
            std::vector<int32_t> rgb;
            if (readTable(iff, "COLR", 3, rgb)) {
                // Each string's three values keep only their low bytes, packed into bits 16-23,
                // 8-15 and 0-7. For example, 255, 128, 0 gives 0xFF8000.
                colours_.resize(size_t(count));
                for (size_t i = 0; i < size_t(count); ++i)
                    colours_[i] = uint32_t(rgb[3 * i] & 0xFF) << 16 | uint32_t(rgb[3 * i + 1] & 0xFF) << 8 |
                                  uint32_t(rgb[3 * i + 2] & 0xFF);
            }
        } else if (iff.isChunk(TAG_FONT)) {
            // FONT keeps one value per string, and POSN keeps an x, y pair per string.
            readTable(iff, "FONT", 1, fonts_);
        } else if (iff.isChunk(TAG_POSN)) {
            readTable(iff, "POSN", 2, positions_);
        } else if (iff.isChunk(TAG_TIME)) {
            std::vector<int32_t> frames;
            if (readTable(iff, "TIME", 2, frames)) {
                // A second timing table replaces the first: the tables stay one entry per
                // string, as the frame lookup relies on.
                firstFrames_.assign(size_t(count), 0);
                lastFrames_.assign(size_t(count), 0);
                for (size_t i = 0; i < size_t(count); ++i) {
                    firstFrames_[i] = frames[2 * i];
                    lastFrames_[i] = frames[2 * i + 1];
                }
            }
        } else if (iff.isChunk(TAG_TKEY)) {
            readKeys(iff);
        } else if (iff.isBlock()) {
            iff.report("Ignoring Unexpected FORM or CHUNK.", "LanguageSection::load:", true);
            iff.skipBlock();
        } else {
            iff.report("Very Strange Error. Maybe Premature EOF?", "LanguageSection::load:");
            break;
        }
    }
    // This line is reached even when TEXT held too few strings; the strings it lacked stay not
    // present.
    loaded_ = true;
    return true;
}

bool LanguageSection::readTable(Iff& iff, const char* tag, int valuesPerString, std::vector<int32_t>& out) {
    IffTag t = iff.currentTag();
    iff.enterChunk(t);
    // Each value is 32 bits, so 10 strings with 2 values each need 80 bytes. With fewer bytes, out
    // is left unchanged.
    size_t need = size_t(stringCount_) * size_t(valuesPerString) * 4;
    if (iff.charsLeft() < need) {
        std::string text = std::string("CHUNK ") + tag + " holds fewer entries than the string count. ignored.";
        iff.report(text.c_str(), "LanguageSection::load:", true);
        iff.exitChunk(t);
        return false;
    }
    out.resize(size_t(stringCount_) * size_t(valuesPerString));
    for (auto& v : out) v = iff.readInt32();
    iff.exitChunk(t, true);
    return true;
}

bool LanguageSection::readKeys(Iff& iff) {
    iff.enterChunk(TAG_TKEY);
    // Each TKEY chunk replaces all key lists. An entry is an index, a count and that many keys,
    // and a second entry for the same index appends to its list.
    keys_.assign(size_t(stringCount_), {});
    // At most stringCount_ entries are read, and only while a full 8-byte index and count remain.
    for (int entry = 0; entry < stringCount_ && iff.charsLeft() >= 8; ++entry) {
        int32_t index = iff.readInt32();
        int32_t n = iff.readInt32();
        // The count is checked against kMaxKeys and the bytes left, and the index must name a
        // string, before any key is read. The first bad entry stops the chunk, and the entries
        // before it are kept.
        if (n < 0 || n > kMaxKeys || unsigned(n) * 4u > iff.charsLeft() || index < 0 || index >= stringCount_) {
            iff.report("Bad TKEY entry. rest of CHUNK TKEY ignored.", "LanguageSection::load:", true);
            break;
        }
        std::vector<int32_t>& list = keys_[size_t(index)];
        for (int32_t k = 0; k < n; ++k) list.push_back(iff.readInt32());
    }
    iff.exitChunk(TAG_TKEY, true);
    return true;
}

bool LanguageSection::loadText(Iff& iff) {
    // Strings are read in index order. A shortage leaves the remaining strings not present, while
    // those already read stay usable; loadImage does not check this result.
    for (int i = 0; i < stringCount_; ++i) {
        if (iff.atEndOfBlock()) {
            iff.report("NOT ENOUGH DATA! Check string count.", "LanguageSection::loadText:");
            return false;
        }
        bool ok;
        if (charSize_ == 2) {
            ok = iff.readString16(strings_[size_t(i)]);
        } else {
            std::string narrow;
            ok = iff.readString(narrow);
            strings_[size_t(i)].assign(narrow.begin(), narrow.end());
            // Where char is signed, assign turns a byte of 0x80 or above into a wrong unit. This
            // loop rewrites each unit from the unsigned byte, so byte 0xE9 becomes U+00E9.
            for (size_t c = 0; c < narrow.size(); ++c) strings_[size_t(i)][c] = char16_t(uint8_t(narrow[c]));
        }
        if (!ok) {
            iff.report("NOT ENOUGH DATA! Check string count.", "LanguageSection::loadText:");
            return false;
        }
        present_[size_t(i)] = true;
    }
    if (!iff.atEndOfBlock()) iff.report("TOO MUCH DATA! Check string count.", "LanguageSection::loadText:");
    return true;
}

const std::u16string* LanguageSection::getStr(int number, bool quiet) const {
    // With a key table, the number is a key: the lists are searched in index order and the first
    // string holding the key answers. This path has no range check and no warning.
    if (!keys_.empty()) {
        for (size_t i = 0; i < keys_.size(); ++i)
            for (int32_t k : keys_[i])
                if (k == number) return present_[i] ? &strings_[i] : nullptr;
        return nullptr;
    }
    // Without keys, the number is an index, valid from 0 to 9 for a section of 10 strings.
    if (number < 0 || number >= stringCount_) {
        if (!quiet) {
            ZNReport::warning("FILE:%s, Function:LanguageSection::getStr: given string number (%d) out of range (0-%d)\n",
                              kSourceFile, number, stringCount_ - 1);
            ZNReport::warning("FILE:%s, Function:LanguageSection::getStr: string number (%d) is NULL !\n", kSourceFile,
                              number);
            ZNReport::warning("LanguageSection::getStr:string number (%d) is NULL !\n", number);
        }
        return nullptr;
    }
    if (!present_[size_t(number)]) {
        if (!quiet) {
            ZNReport::warning("FILE:%s, Function:LanguageSection::getStr: string number (%d) is NULL !\n", kSourceFile,
                              number);
            ZNReport::warning("LanguageSection::getStr:string number (%d) is NULL !\n", number);
        }
        return nullptr;
    }
    return &strings_[size_t(number)];
}

const std::u16string* LanguageSection::getStrForFrame(int frame, int* index) const {
    *index = -1;
    if (firstFrames_.empty()) {
        ZNReport::warning("FILE:%s, Function:LanguageSection::getStrForFrame: no frame timing information\n",
                          kSourceFile);
        return nullptr;
    }
    for (size_t i = 0; i < firstFrames_.size(); ++i) {
        // Frame ranges include both ends. Strings that are not present are skipped, and the lowest
        // index wins where ranges overlap.
        if (firstFrames_[i] <= frame && frame <= lastFrames_[i] && present_[i]) {
            *index = int(i);
            return &strings_[i];
        }
    }
    return nullptr;
}
