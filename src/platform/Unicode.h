// Conversions between the UTF-8 text the platform hands out (window titles, clipboard,
// typed text) and the UTF-16 code units that the speech line and the fonts work in.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// Code points above U+FFFF become surrogate pairs. Malformed input (a stray continuation
// byte, a truncated or overlong sequence, an encoded surrogate, a value above U+10FFFF)
// becomes U+FFFD, one per bad sequence, and decoding goes on after it.
std::u16string Utf8ToUtf16(std::string_view text);

// A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace platform
