// Arbitrary bytes as a localized section file, as a language code file, and through a
// generic walk of the IFF reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <algorithm>

#include "lang/Iff.h"
#include "lang/LanguageManager.h"
#include "lang/LanguageSection.h"

namespace {
void Walk(Iff& iff, int depth) {
    for (int guard = 0; guard < 64 && !iff.atEndOfBlock(); ++guard) {
        if (iff.isForm() && depth < 16) {
            iff.enterForm();
            Walk(iff, depth + 1);
            iff.exitForm();
        } else if (iff.isBlock() && !iff.isForm()) {
            IffTag tag = iff.currentTag();
            iff.enterChunk(tag);
            std::string s;
            std::u16string w;
            iff.readString(s, 64);
            iff.readInt32();
            iff.readString16(w, 64);
            iff.readInt32(true);
            iff.charsLeft();
            iff.exitChunk(tag, true);
        } else {
            iff.exitChunk();  // nothing whole here: leave the block
            return;
        }
    }
}
// The input shaped into a section file: a valid INFO, then chunks whose tags are picked
// from the section's own and whose sizes and contents come from the input, so the loaders
// get past the outer structure.
std::vector<uint8_t> Shaped(const uint8_t* data, size_t size) {
    static const char* kTags[] = {"TEXT", "COLR", "FONT", "POSN", "TIME", "TKEY", "INFO", "FORM"};
    auto be32 = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
    };
    std::vector<uint8_t> lang = {'L', 'A', 'N', 'G', 'I', 'N', 'F', 'O'};
    uint8_t count = size ? uint8_t(1 + data[0] % 8) : 1;
    uint8_t charSize = size > 1 ? uint8_t(1 + (data[1] & 1)) : 1;
    std::vector<uint8_t> info = {'a', 0, charSize, 0, 0, 0, 0, 0, 0, 0, 'b', 0, 0, 0, 0, 0, count, 0, 0, 0};
    be32(lang, uint32_t(info.size()));
    lang.insert(lang.end(), info.begin(), info.end());
    size_t at = 2;
    while (at + 2 <= size) {
        const char* tag = kTags[data[at] % 8];
        size_t n = std::min<size_t>(data[at + 1], size - at - 2);
        lang.insert(lang.end(), tag, tag + 4);
        be32(lang, uint32_t(n));
        lang.insert(lang.end(), data + at + 2, data + at + 2 + n);
        if (n & 1) lang.push_back(0);
        at += 2 + n;
    }
    std::vector<uint8_t> out = {'F', 'O', 'R', 'M'};
    be32(out, uint32_t(4 + 8 + lang.size()));
    const char head[] = {'D', 'A', 'T', 'A', 'F', 'O', 'R', 'M'};
    out.insert(out.end(), head, head + 8);
    be32(out, uint32_t(lang.size()));
    out.insert(out.end(), lang.begin(), lang.end());
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Iff iff(data, size);
    Walk(iff, 0);

    std::vector<uint8_t> shaped = Shaped(data, size);
    for (const std::vector<uint8_t>& image : {std::vector<uint8_t>(data, data + size), shaped}) {
        LanguageSection section;
        if (section.loadImage(image.data(), image.size(), "fuzz.enu", "enu", "fuzz")) {
            for (int i = -1; i <= section.getStrCount() && i < 64; ++i) section.getStr(i, true);
            int index;
            section.getStrForFrame(3, &index);
        }
    }
    LanguageManager::loadLanguageCodesImage(data, size);
    if (LanguageManager::languageCodeCount() > 1000) LanguageManager::shutdown();

    std::u16string text(data, data + std::min<size_t>(size, 256));
    std::u16string args(data + std::min<size_t>(size, 256), data + size);
    LanguageManager::formatLocalized(text, args, 1000000);
    return 0;
}
