// The start-up lists: speech keywords, obscenity words and ignored names, intact and damaged.
#include "core/StartupLists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace StartupLists;

namespace {

// Builds one speech record: a big-endian 16-bit id, a big-endian 16-bit text length, then the text
// bytes with no terminator. For example, id 0x0102 with "guards help" gives 01 02 00 0B followed
// by 11 text bytes.
std::vector<uint8_t> SpeechRecord(uint16_t id, const std::string& text) {
    std::vector<uint8_t> r(4 + text.size());
    r[0] = uint8_t(id >> 8);
    r[1] = uint8_t(id);
    r[2] = uint8_t(text.size() >> 8);
    r[3] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), r.begin() + 4);
    return r;
}

// The file form written independently of the writer under test.
std::vector<uint8_t> Scrambled(const std::u16string& text) {
    std::vector<uint8_t> out;
    for (char16_t c : text) {
        // Each UTF-16 unit is raised by 0x2A and stored low byte first. For example, 'a' (0x61) is
        // written as 0x8B 0x00.
        uint16_t v = uint16_t(c + 0x2A);
        out.push_back(uint8_t(v & 0xFF));
        out.push_back(uint8_t(v >> 8));
    }
    return out;
}

}  // namespace

// Two whole records parse into a map from text to id. A third record whose length runs past the
// end of the data adds nothing.
TEST(SpeechKeywords, RecordsUntilTheEndAndATruncatedTailIsDropped) {
    std::vector<uint8_t> data = SpeechRecord(0x10, "bank");
    auto second = SpeechRecord(0x0102, "guards help");
    data.insert(data.end(), second.begin(), second.end());
    auto keywords = ParseSpeech(data);
    ASSERT_EQ(keywords.size(), 2u);
    EXPECT_EQ(keywords["bank"], 0x10);
    EXPECT_EQ(keywords["guards help"], 0x0102);

    auto broken = data;
    auto third = SpeechRecord(7, "vendor buy");
    broken.insert(broken.end(), third.begin(), third.end() - 3);  // length says 10, 7 remain
    EXPECT_EQ(ParseSpeech(broken).size(), 2u);
    // Three bytes are fewer than the 4-byte header, so no record is read.
    EXPECT_TRUE(ParseSpeech({0x00, 0x01, 0xFF}).empty());
}

TEST(ObsceneWords, LineEndsAndScramble) {
    struct Case {
        std::u16string file;
        std::vector<std::u16string> words;
    } cases[] = {
        {u"alpha\nbeta\n", {u"alpha", u"beta"}},
        {u"alpha\r\nbeta\r\n", {u"alpha", u"beta"}},
        {u"alpha\n\r\n\nbeta", {u"alpha", u"beta"}},
        {u"\n\n", {}},
        {std::u16string(40, u'w') + u"\n", {std::u16string(30, u'w')}},
    };
    // The cases cover LF, CRLF and blank lines, which give no word. They also cover a file of only
    // line ends, which gives an empty list, and a 40-character line, which comes back cut to 30
    // characters.
    for (const auto& c : cases) EXPECT_EQ(ParseObscene(Scrambled(c.file)), c.words);
    // A trailing odd byte is not half a character.
    auto odd = Scrambled(u"abc\n");
    odd.push_back(0x41);
    EXPECT_EQ(ParseObscene(odd), (std::vector<std::u16string>{u"abc"}));
}

TEST(ObsceneWords, WriterMatchesTheFileForm) {
    EXPECT_EQ(WriteObscene({u"alpha", u"beta"}), Scrambled(u"alpha\nbeta\n"));
}

// An ignore record is 34 bytes: a 30-byte zero-padded name, then a little-endian serial at bytes
// 30 to 33. Here 78 56 34 12 is read as 0x12345678.
TEST(IgnoreList, FixedRecordsUntilAShortOne) {
    std::vector<uint8_t> data(34, 0);
    std::memcpy(data.data(), "Lord Bob", 8);
    data[30] = 0x78;
    data[31] = 0x56;
    data[32] = 0x34;
    data[33] = 0x12;
    // The 20 bytes that follow are fewer than one 34-byte record, so they are skipped.
    data.resize(34 + 20, 0x55);  // a short record follows
    auto entries = ParseIgnore(data);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Lord Bob");
    EXPECT_EQ(entries[0].serial, 0x12345678u);
    // The writer gives back the first record byte for byte, zero padding included.
    EXPECT_EQ(WriteIgnore(entries), std::vector<uint8_t>(data.begin(), data.begin() + 34));

    std::vector<uint8_t> full(34, 'x');  // a name that fills its field has no terminator
    EXPECT_EQ(ParseIgnore(full)[0].name, std::string(30, 'x'));
}
