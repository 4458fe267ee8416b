// LanguageSection: one loaded localized string section (file "<section>.<language>"): its
// strings and the optional per-string colour, font, position, frame timing and key tables.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Iff;

class LanguageSection {
public:
    static constexpr int kMaxKeys = 1000;
    static constexpr size_t kMaxInfoText = 511;

    // Loads the first image found under file.language, language\file.language, then the
    // same for the user language and the default language.
    bool load(const std::string& file, const std::string& language, const std::string& section);
    // Parses an image; the names are kept for messages and the cache.
    bool loadImage(const uint8_t* image, size_t size, const std::string& fileName, const std::string& language,
                   const std::string& section);

    // The string of a number (an index, or a key when the section has a key table). Null
    // when there is none; unless quiet, that is reported.
    const std::u16string* getStr(int number, bool quiet = false) const;
    int getStrCount() const { return stringCount_; }
    // The first string whose frame range holds the frame, and its index (-1: none).
    const std::u16string* getStrForFrame(int frame, int* index) const;

    bool loaded() const { return loaded_; }
    const std::string& file() const { return file_; }          // the file name asked for
    const std::string& fileName() const { return fileName_; }  // the file that was read
    const std::string& language() const { return language_; }
    const std::string& section() const { return section_; }
    int charSize() const { return charSize_; }
    const std::vector<uint32_t>& colours() const { return colours_; }
    const std::vector<int32_t>& fonts() const { return fonts_; }
    const std::vector<int32_t>& positions() const { return positions_; }  // x, y pairs

private:
    bool loadText(Iff& iff);
    bool readTable(Iff& iff, const char* tag, int valuesPerString, std::vector<int32_t>& out);
    bool readKeys(Iff& iff);

    bool loaded_ = false;
    std::string file_, fileName_, language_, section_;
    std::string infoText1_, infoText2_;
    int32_t infoValue1_ = 0, infoValue2_ = 0;
    int charSize_ = 1;
    int stringCount_ = 0;
    std::vector<std::u16string> strings_;
    std::vector<bool> present_;
    std::vector<uint32_t> colours_;
    std::vector<int32_t> fonts_, positions_, firstFrames_, lastFrames_;
    std::vector<std::vector<int32_t>> keys_;
};
