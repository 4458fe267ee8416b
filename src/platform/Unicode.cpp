// UTF-8 and UTF-16 conversions.
#include "platform/Unicode.h"

#include <cstdint>

namespace platform {
namespace {

// Written in place of each malformed UTF-8 sequence and each lone surrogate. It lies below
// U+10000, so it always takes one UTF-16 unit.
constexpr char32_t kReplacement = 0xFFFD;

// Code points from U+10000 up are split into a surrogate pair. For U+1F600, subtracting 0x10000
// leaves 0xF600, which gives high 0xD800 + 0x3D = 0xD83D and low 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out += char16_t(0xD800 + (cp >> 10));
        out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
        out += char16_t(cp);
    }
}

// The byte count comes from the range of the code point. For example, U+00E9 is below 0x800, so it
// becomes 0xC0|3 = 0xC3 followed by 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Each input byte produces at most one output unit. A four-byte sequence produces two units,
    // so this reservation is always enough.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint8_t lead = uint8_t(text[i]);
        int extra;
        char32_t cp;
        if (lead < 0x80) {
            out += char16_t(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            cp = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            out += char16_t(kReplacement);  // continuation byte or invalid lead
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < extra; ++k, ++j) {
            // On a missing byte or a byte not of the form 10xxxxxx, the loop breaks before ++j.
            // That leaves j on the offending byte, so that byte is decoded again as a fresh lead.
            if (j >= text.size() || (uint8_t(text[j]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (uint8_t(text[j]) & 0x3F);
        }
        // Overlong forms, encoded surrogates and values past U+10FFFF are not text.
        if (ok && ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
                   (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (!ok) {
            out += char16_t(kReplacement);
            // A truncated sequence such as E2 82 41 gives U+FFFD and then 'A'. A complete but
            // rejected sequence such as E0 80 80 is skipped whole as a single U+FFFD.
            i = j > i + 1 ? j : i + 1;
            continue;
        }
        AppendUtf16(out, cp);
        i = j;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    // This is only a size hint: one unit can need up to three UTF-8 bytes, so the string may still
    // grow.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        // A high surrogate followed by a low one combines into one code point, and both units are
        // consumed. For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace platform
