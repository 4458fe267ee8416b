// Speech request decoding and the text conversions it needs.
#include "Speech.h"

#include <cstdio>

namespace shard {

namespace {

// Only when both top bits of the mode byte are set is the request in keyword form, and the mode is
// then stored without them. So 0xC0 gives mode 0 in keyword form, while 0x80 stays mode 0x80 as
// plain text.
constexpr uint8_t kKeywordBits = 0xC0;
// The header is bytes 0..11: mode at 3, hue at 4..5, font at 6..7 and the language field from 8.
constexpr size_t kTextStart = 12;
constexpr uint16_t kReplacement = 0xFFFD;

// A code point is encoded as standard UTF-8 in one to four bytes; for example, 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The 12-bit value number index of a packed list starting at data.
uint16_t Packed12(const uint8_t* data, size_t index) {
    // Even indexes start on a byte boundary and odd ones start mid-byte. For bytes 00 21 23, index
    // 0 is 0x002 and index 1 is 0x123.
    size_t bit = index * 12, byte = bit / 8;
    if (bit % 8 == 0) return static_cast<uint16_t>(data[byte] << 4 | data[byte + 1] >> 4);
    return static_cast<uint16_t>((data[byte] & 0x0F) << 8 | data[byte + 1]);
}

}  // namespace

bool DecodeSpeechRequest(const uint8_t* data, size_t size, SpeechRequest& out, std::string& error) {
    // out is reset first, so a failed decode leaves no fields from an earlier request.
    out = SpeechRequest();
    if (size < kTextStart) {
        error = "speech request shorter than its header";
        return false;
    }
    uint8_t mode = data[3];
    out.keywordForm = (mode & kKeywordBits) == kKeywordBits;
    out.mode = out.keywordForm ? static_cast<uint8_t>(mode & ~kKeywordBits) : mode;
    out.hue = static_cast<uint16_t>(data[4] << 8 | data[5]);
    out.font = static_cast<uint16_t>(data[6] << 8 | data[7]);
    out.language = LanguageCode(data + 8);
    const uint8_t* body = data + kTextStart;
    size_t left = size - kTextStart;
    if (!out.keywordForm) {
        out.text = Utf16ToUtf8(body, left, true);
        return true;
    }
    // Packed12 reads two bytes, so the count needs at least 2 bytes.
    if (left < 2) {
        error = "keyword count past the end";
        return false;
    }
    size_t count = Packed12(body, 0);
    // The count and the ids take (count + 1) * 12 bits, rounded up to whole bytes. A count of 2
    // needs 36 bits, which is 5 bytes, and the 8-bit text follows them.
    size_t packedBytes = ((count + 1) * 12 + 7) / 8;
    if (packedBytes > left) {
        error = "keyword list past the end";
        return false;
    }
    for (size_t i = 1; i <= count; ++i) out.keywords.push_back(Packed12(body, i));
    out.text = std::string(UpToZero(body + packedBytes, left - packedBytes));
    return true;
}

// A trailing odd byte is ignored, and conversion stops at a zero unit. The pair D83D DE00 becomes
// U+1F600, while an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const uint8_t* data, size_t size, bool bigEndian) {
    std::string out;
    size_t units = size / 2;
    for (size_t i = 0; i < units; ++i) {
        const uint8_t* p = data + 2 * i;
        uint32_t u = bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
        if (u == 0) break;
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const uint8_t* q = p + 2;
            uint32_t low = bigEndian ? (q[0] << 8 | q[1]) : (q[1] << 8 | q[0]);
            if (low >= 0xDC00 && low < 0xE000) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, u >= 0xD800 && u < 0xE000 ? kReplacement : u);
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size() && text[i] != 0) {
        auto b = static_cast<uint8_t>(text[i]);
        // Conversion stops at the first NUL byte. A lead byte that matches no pattern gets extra
        // 4, which is then refused.
        size_t extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 4;
        uint32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
        // All continuation bytes must lie inside the text.
        bool good = extra < 4 && i + extra < text.size();
        for (size_t k = 1; good && k <= extra; ++k) {
            auto c = static_cast<uint8_t>(text[i + k]);
            good = (c & 0xC0) == 0x80;
            cp = cp << 6 | (c & 0x3F);
        }
        if (!good || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
            out += static_cast<char16_t>(kReplacement);
            // An invalid sequence yields one U+FFFD and skips only its lead byte, so the bytes
            // after it are read again as leads.
            ++i;
            continue;
        }
        i += extra + 1;
        // Code points from 0x10000 up are split into a high and a low surrogate.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

// Without a zero byte, the whole range is returned.
std::string_view UpToZero(const uint8_t* data, size_t size) {
    size_t n = 0;
    while (n < size && data[n] != 0) ++n;
    return {reinterpret_cast<const char*>(data), n};
}

std::string LanguageCode(const uint8_t* field) {
    std::string code;
    // At most 3 bytes are read, up to a zero, and each byte that is not printable ASCII becomes
    // '?'.
    for (int i = 0; i < 3 && field[i] != 0; ++i)
        code += field[i] >= 0x20 && field[i] < 0x7F ? static_cast<char>(field[i]) : '?';
    return code;
}

// Quotes and backslashes are escaped and control bytes are written as \xNN, so a tab becomes \x09.
// Bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
std::string LogQuoted(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        auto b = static_cast<uint8_t>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// The ids are written as [1,2]; an empty list gives [].
std::string KeywordList(const std::vector<uint16_t>& ids) {
    std::string out = "[";
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(ids[i]);
    }
    return out + "]";
}

// The request matches either by the keyword id or by "bank" anywhere in the text after ASCII
// lowercasing, so "Bank" and "embankment" both match.
bool AsksBanker(const SpeechRequest& s) {
    for (uint16_t id : s.keywords)
        if (id == kBankKeyword) return true;
    std::string lower;
    for (char ch : s.text) lower += ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    return lower.find("bank") != std::string::npos;
}

}  // namespace shard
