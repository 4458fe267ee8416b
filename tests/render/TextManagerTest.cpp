// The journal: the hundred-entry window, heights measured at the wrap width, suppression, the
// journal file in its 8-bit and 16-bit forms (control characters never written), and the
// lifetime of text over heads.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RenderFixtures.h"
#include "core/Config.h"
#include "render/FontManager.h"
#include "render/TextManager.h"
#include "render/UnicodeFont.h"

using namespace fixture;

namespace {

// fonts.mul whose slot 9 has 4 × 6 letters (one row of descent) and a 2-pixel space.
std::vector<uint8_t> JournalFonts() {
    // Nine zero bytes stand for the empty slots, then a 1 opens slot 9. Each code from 32 to 255
    // gets three bytes: a width, a height and the one row of descent. Only codes 33-126 carry 4 ×
    // 6 = 24 pixel words, so the space is 2 pixels wide with no pixels and codes 127-255 are
    // empty.
    std::vector<uint8_t> out(9, 0);  // slots 0-8 empty
    out.push_back(1);
    for (int code = 32; code < 256; ++code) {
        const bool letter = code > 32 && code < 127;
        out.push_back(uint8_t(code == 32 ? 2 : letter ? 4 : 0));
        out.push_back(uint8_t(letter ? 6 : 0));
        out.push_back(uint8_t(letter ? 1 : 0));
        if (letter)
            for (int i = 0; i < 24; ++i) Put16(out, 0x7FFF);
    }
    return out;
}

// Every test starts from default configuration, with slot 9 loaded, a fresh temporary folder and a
// wrap width of 20 pixels. TearDown undoes these steps in the reverse order.
class JournalTest : public RenderTest {
protected:
    void SetUp() override {
        Config::ResetToDefaults();
        std::vector<uint8_t> fonts = JournalFonts();
        ASSERT_EQ(FontManager::Load(fonts.data(), fonts.size()), 1);
        char pattern[] = "/tmp/zn-journal-XXXXXX";
        dir = mkdtemp(pattern);
        // At 20 pixels "abcd" fits on one line (4 × 4 = 16 pixels). "abcd abcd" needs 16 + 2 + 16
        // = 34 pixels, so it wraps to two lines.
        TextManager::SetWrapWidth(20);
    }
    void TearDown() override {
        TextManager::shutdown();
        FontManager::Load(nullptr, 0);
        Config::ResetToDefaults();
        std::filesystem::remove_all(dir);
    }
    std::string ReadFile() {
        std::ifstream in(dir + "/journal.txt", std::ios::binary);
        // The file is read in binary so that carriage returns and the zero bytes of 16-bit units
        // reach the comparison unchanged.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir;
};

TEST_F(JournalTest, TheHundredAndFirstEntryDropsTheFirst) {
    int refreshed = 0;
    // The listener lambda captures nothing, so it reaches this test's local count through a static
    // pointer that is set on each run.
    static int* counter = nullptr;
    counter = &refreshed;
    TextManager::SetListener([] { ++*counter; });
    for (int i = 0; i < 101; ++i) TextManager::AddJournalText("line " + std::to_string(i), 0, 0, 0);
    const auto& entries = TextManager::Entries();
    ASSERT_EQ(entries.size(), 100u);
    EXPECT_EQ(entries.front().text, "line 1");
    EXPECT_EQ(entries.back().text, "line 100");
    // Sequence numbers keep counting through the drop, so 100 held entries lie exactly 99 apart.
    EXPECT_EQ(entries.back().sequence, entries.front().sequence + 99);
    EXPECT_EQ(refreshed, 101);
}

TEST_F(JournalTest, HeightsAreMeasuredOnceAtTheWrapWidth) {
    TextManager::AddJournalText("abcd", 5, 0x1234, 7);       // 16 pixels: one line
    TextManager::AddJournalText("abcd abcd", 0, 0, 0);       // two lines
    const auto& e = TextManager::Entries();
    ASSERT_EQ(e.size(), 2u);
    // One line is as tall as the fixture's 6-pixel letters.
    EXPECT_EQ(e[0].height, 6);
    EXPECT_EQ(e[0].hue, 5);
    EXPECT_EQ(e[0].serial, 0x1234u);
    EXPECT_EQ(e[0].extra, 7);
    EXPECT_EQ(e[1].height, 12);
    // A new wrap width (the journal window's) measures the held entries again.
    TextManager::SetWrapWidth(100);
    // `e` refers to the manager's own container, so after the new width it shows both the
    // remeasured old entries and the new one.
    TextManager::AddJournalText("abcd abcd", 0, 0, 0);       // one line
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[1].height, 6);
    EXPECT_EQ(e[2].height, 6);
    // The 16-bit overload marks its entry unicode. Its height is measured at the 100-pixel width
    // now in force.
    TextManager::AddJournalText(u"\u00E9t\u00E9", 0, 0, 0);
    EXPECT_TRUE(e.back().unicode);
    EXPECT_EQ(e.back().height, 18);
}

TEST_F(JournalTest, NothingIsAddedWhileSuppressed) {
    // Suppression blocks both the 8-bit and the 16-bit overloads, and nothing is queued for later.
    TextManager::SetSuppressed(true);
    TextManager::AddJournalText("hidden", 0, 0, 0);
    TextManager::AddJournalText(u"hidden", 0, 0, 0);
    EXPECT_TRUE(TextManager::Entries().empty());
    TextManager::SetSuppressed(false);
    TextManager::AddJournalText("shown", 0, 0, 0);
    EXPECT_EQ(TextManager::Entries().size(), 1u);
}

TEST_F(JournalTest, TheJournalFileGetsLinesWithoutControlCharacters) {
    Config::SaveJournal = true;
    Config::JournalSaveFile = dir + "/journal.txt";
    // The line written before the test must survive, which shows the journal file is appended to
    // and not truncated.
    std::ofstream(Config::JournalSaveFile) << "earlier\n";
    // ESC and the carriage return are dropped but the printable "[2J" after them stays. Each entry
    // ends with a single line break.
    TextManager::AddJournalText("Bob: hi\x1b[2J\r", 0, 0, 0);
    // In the 8-bit file the accented letter, the CJK character and the embedded line break are all
    // left out, giving "caf!".
    TextManager::AddJournalText(u"caf\u00E9\u4E00!\n", 0, 0, 0);
    EXPECT_EQ(ReadFile(), "earlier\nBob: hi[2J\ncaf!\n");
}

TEST_F(JournalTest, TheUnicodeJournalFileHoldsCodeUnitsAndEndsLinesWithTenThenThirteen) {
    Config::SaveJournal = true;
    Config::JournalSaveUnicode = true;
    Config::JournalSaveFile = dir + "/journal.txt";
    TextManager::AddJournalText(u"a\u4E00\u0007", 0, 0, 0);
    TextManager::AddJournalText("b", 0, 0, 0);  // 8-bit text stays 8-bit
    // 'a' as 61 00, U+4E00 as 00 4E (low byte first), the BEL dropped, then the line end as 0A 00
    // 0D 00. The 8-bit "b\n" follows as two plain bytes, for 10 bytes in all.
    const std::string expected("a\0\x00\x4E\n\0\r\0b\n", 10);
    EXPECT_EQ(ReadFile(), expected);
}

TEST_F(JournalTest, WithoutSaveJournalNoFileIsWritten) {
    Config::JournalSaveFile = dir + "/journal.txt";
    TextManager::AddJournalText("x", 0, 0, 0);
    EXPECT_FALSE(std::filesystem::exists(dir + "/journal.txt"));
}

TEST(BarkLifetime, ScaledByLinesAndTheModifier) {
    struct {
        bool scale;
        int modifier, height, ms;
    } cases[] = {
        {true, 100, 30, 8000}, {true, 100, 44, 8000}, {true, 50, 15, 2000}, {false, 50, 90, 2000},
        {true, 100, 5, 4000},  // shorter than a line still lives one line's time
        {true, 100, 0, 4000},
    };
    // Each row pairs the scaling switch, a modifier and a height with the expected milliseconds.
    // Heights 30 and 44 give the same time, and unscaled rows ignore the height.
    for (auto c : cases) {
        Config::ScaleBarkTimes = c.scale;
        Config::BarkTimeModifier = c.modifier;
        EXPECT_EQ(BarkLifetime(c.height), c.ms) << c.scale << " " << c.modifier << " " << c.height;
    }
    // This is a plain TEST without the fixture, so it resets the global configuration itself to
    // keep it from leaking into later tests.
    Config::ResetToDefaults();
}

}  // namespace
