// UTF-8 to UTF-16 and back, as typed text and the clipboard need it.
#include <gtest/gtest.h>

#include "platform/Unicode.h"

namespace platform {
namespace {

// One decoding case; its name becomes the test's suffix through the instantiation's naming lambda.
struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class Utf8Decoding : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, GivesCodeUnits) { EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16); }

// Each bad sequence turns into U+FFFD: the overlong C0 AF gives one per byte, while a stray,
// truncated, surrogate or out-of-range sequence gives a single one. HighestCodePoint is U+10FFFF:
// 0x10FFFF - 0x10000 = 0xFFFFF splits into two 0x3FF halves, giving 0xD800 + 0x3FF and 0xDC00 +
// 0x3FF.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8Decoding,
    ::testing::Values(
        Utf8Case{"Ascii", "Hail!", u"Hail!"}, Utf8Case{"Empty", "", u""},
        Utf8Case{"TwoBytes", "gr\xC3\xBC\xC3\x9F", u"gr\u00FC\u00DF"},
        Utf8Case{"ThreeBytes", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
        // U+1F600 needs a surrogate pair.
        Utf8Case{"SurrogatePair", "a\xF0\x9F\x98\x80z", std::u16string{u'a', 0xD83D, 0xDE00, u'z'}},
        Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", std::u16string{0xDBFF, 0xDFFF}},
        Utf8Case{"StrayContinuation", "a\x80" "b", u"a\uFFFDb"},
        Utf8Case{"TruncatedAtEnd", "a\xE6\x97", u"a\uFFFD"},
        Utf8Case{"TruncatedThenAscii", "\xE6\x97" "b", u"\uFFFDb"},
        Utf8Case{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        Utf8Case{"EncodedSurrogate", "\xED\xA0\x80", u"\uFFFD"},
        Utf8Case{"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Unicode, RoundTripKeepsEveryPlane) {
    std::u16string text = u"Velmar \u00E9\u4E2D";
    text += char16_t(0xD83D);
    text += char16_t(0xDE00);
    // The round trip through UTF-8 keeps plain text and the pair for U+1F600 alike.
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD83D, 0xDE00}), "\xF0\x9F\x98\x80");
}

TEST(Unicode, LoneSurrogateBecomesReplacement) {
    // EF BF BD is U+FFFD in UTF-8, written both for a high surrogate with no low one after it and
    // for a lone low one.
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', 0xD800, u'b'}), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{0xDC00}), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace platform
