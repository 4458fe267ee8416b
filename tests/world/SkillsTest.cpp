// The skills packet (0x3A), from bytes laid out here: the names, one skill with its change
// report, the full and separate lists with the window request, the lock rule, the report
// threshold, short packets, and the skill and spell numbers of names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Config.h"
#include "data/CDHDCache.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketReader.h"
#include "world/Skills.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the value high byte first, so 0x0123 becomes 0x01, 0x23; values above 0xFFFF lose their
// upper bits to the uint8_t casts.
void Put16(Bytes& b, unsigned v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}

// A 0x3A packet: id, total length, type, body.
Bytes Skills3A(uint8_t type, const Bytes& body) {
    // The two length bytes start as 0 and are filled once the body is in, because the length
    // counts the whole packet, header included: One's 7-byte body gives 4 + 7 = 11, so b[1] = 0
    // and b[2] = 11.
    Bytes b = {0x3A, 0, 0, type};
    b.insert(b.end(), body.begin(), body.end());
    b[1] = uint8_t(b.size() >> 8);
    b[2] = uint8_t(b.size());
    return b;
}

// Type 254: count, then per entry the button flag, the name length and the name.
Bytes Names(const std::vector<std::pair<int, std::string>>& entries) {
    Bytes body;
    // The count is 16 bits, but the name length is a single byte. The 100-character name used
    // below still fits that byte, so it reaches the handler whole, and any cut to 79 comes from
    // the handler.
    Put16(body, unsigned(entries.size()));
    for (const auto& [button, name] : entries) {
        body.push_back(uint8_t(button));
        body.push_back(uint8_t(name.size()));
        body.insert(body.end(), name.begin(), name.end());
    }
    return Skills3A(254, body);
}

// Type 255: skill number (0-based), value, base value, lock.
Bytes One(int skill, int value, int base, int lock) {
    Bytes body;
    // This skill number counts from 0, while the list entries built by ListOf count from 1.
    Put16(body, unsigned(skill));
    Put16(body, unsigned(value));
    Put16(body, unsigned(base));
    body.push_back(uint8_t(lock));
    return Skills3A(255, body);
}

// One entry of a type 0 or 1 list. A number of 1 fills skill 0 of the tables, so number n lands at
// index n - 1.
struct Line {
    int number;  // 1-based
    int value, base, lock;
};

// Types 0 and 1: entries of 7 bytes until a skill number of 0.
Bytes ListOf(uint8_t type, const std::vector<Line>& lines, bool terminated = true) {
    Bytes body;
    for (const Line& l : lines) {
        Put16(body, unsigned(l.number));
        Put16(body, unsigned(l.value));
        Put16(body, unsigned(l.base));
        body.push_back(uint8_t(l.lock));
    }
    // The two-byte 0 ends the list. Passing terminated = false lets a test build a list whose end
    // is cut off.
    if (terminated) Put16(body, 0);
    return Skills3A(type, body);
}

class SkillsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The threshold is set before startup so that any rise of 0.1 or more is reported. Config
        // is global, so TearDown puts it back.
        Config::SkillReportDiff = 1;
        Skills::startup();
        Skills::Hooks h;
        // Each hook records into the fixture, so a test can check reports with their hues, window
        // raises, separate lists and changed skills after each Send.
        h.report = [this](const std::string& text, uint16_t hue) {
            reports.push_back(text);
            hues.push_back(hue);
        };
        h.openOrRaiseWindow = [this] { ++raised; };
        h.openSeparateWindow = [this](const Skills::List& list) { separate.push_back(list); };
        // A full list calls this once with -1 rather than once per skill, as the first full-list
        // test shows.
        h.changed = [this](int skill) { changed.push_back(skill); };
        Skills::SetHooks(h);
    }
    void TearDown() override {
        Skills::shutdown();
        Config::SkillReportDiff = 1;
    }
    // Send returns what Handle returns, which is false when the packet is shorter than its type
    // needs.
    bool Send(const Bytes& b) {
        CPacketReader r(b.data(), b.size());
        return Skills::Handle(r);
    }
    std::vector<std::string> reports;
    std::vector<uint16_t> hues;
    std::vector<Skills::List> separate;
    std::vector<int> changed;
    int raised = 0;
};

// Gives 52 entries with alternating use-button flags and a 100-character name at index 3. Only the
// first 50 are kept and each name is cut to 79 characters, so Name(50) stays empty.
TEST_F(SkillsTest, NamesSetNameAndUseButtonCutTo79AndStopAt50) {
    std::vector<std::pair<int, std::string>> entries;
    for (int i = 0; i < 52; ++i) entries.push_back({i % 2, "Skill " + std::to_string(i)});
    entries[3].second = std::string(100, 'x');
    ASSERT_TRUE(Send(Names(entries)));
    EXPECT_EQ(Skills::Name(0), "Skill 0");
    EXPECT_FALSE(Skills::HasUseButton(0));
    EXPECT_TRUE(Skills::HasUseButton(1));
    EXPECT_EQ(Skills::Name(3), std::string(79, 'x'));
    EXPECT_EQ(Skills::Name(49), "Skill 49");
    EXPECT_EQ(Skills::Name(50), "");
}

// Values are tenths of a percent. Number 2 sets skill 1 to 500, and the update to 503 is a rise of
// 3, reported as 0.3% and now 50.3%. The report resets the accumulated change to 0.
TEST_F(SkillsTest, ARiseOfThreeTenthsIsReportedAndTheFallBackIsNot) {
    ASSERT_TRUE(Send(Names({{0, "Alchemy"}, {1, "Hiding"}})));
    ASSERT_TRUE(Send(ListOf(0, {{2, 500, 480, 0}})));
    ASSERT_TRUE(reports.empty());
    ASSERT_TRUE(Send(One(1, 503, 481, 1)));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Your skill in Hiding has increased by 0.3%.  It is now 50.3%.");
    EXPECT_EQ(hues[0], 88);
    EXPECT_EQ(Skills::Get(1).value, 503);
    EXPECT_EQ(Skills::Get(1).base, 481);
    EXPECT_EQ(Skills::Get(1).lock, 1);
    EXPECT_EQ(Skills::Accumulated(1), 0);
    // The fall leaves the accumulated change negative: nothing is shown.
    ASSERT_TRUE(Send(One(1, 500, 481, 1)));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(Skills::Accumulated(1), -3);
    EXPECT_EQ(Skills::Get(1).value, 500);
    // No change, no report and no change of the accumulated value.
    ASSERT_TRUE(Send(One(1, 500, 481, 1)));
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(Skills::Accumulated(1), -3);
}

// At a threshold of 5, the first +3 only accumulates. The second +3 brings the total to 6, which
// reports. The text gives the last packet's change (0.3%), not the total, and then clears the
// total.
TEST_F(SkillsTest, ChangesAddUpToTheReportThreshold) {
    Config::SkillReportDiff = 5;
    ASSERT_TRUE(Send(Names({{0, "Alchemy"}})));
    ASSERT_TRUE(Send(ListOf(0, {{1, 100, 100, 0}})));
    ASSERT_TRUE(Send(One(0, 103, 100, 0)));
    EXPECT_TRUE(reports.empty());
    ASSERT_TRUE(Send(One(0, 106, 100, 0)));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Your skill in Alchemy has increased by 0.3%.  It is now 10.6%.");
    EXPECT_EQ(Skills::Accumulated(0), 0);
}

// The accumulated change of -200 is stored whole. The following +1 leaves -199, still negative, so
// nothing is reported.
TEST_F(SkillsTest, ALongFallIsNotTurnedIntoARise) {
    // Kept in a byte, -200 would wrap to +56 and be reported.
    ASSERT_TRUE(Send(ListOf(0, {{1, 900, 900, 0}})));
    ASSERT_TRUE(Send(One(0, 700, 700, 0)));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(Skills::Accumulated(0), -200);
    ASSERT_TRUE(Send(One(0, 701, 700, 0)));
    EXPECT_TRUE(reports.empty());
}

// Before any list arrives, an update stores the value but reports nothing. After a list, the same
// kind of update reports a rise of 0.1.
TEST_F(SkillsTest, AnUpdateBeforeAnyListReportsNothing) {
    ASSERT_TRUE(Send(Names({{0, "Alchemy"}})));
    ASSERT_TRUE(Send(One(0, 503, 503, 0)));
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(Skills::Get(0).value, 503);
    ASSERT_TRUE(Send(ListOf(0, {{1, 503, 503, 0}})));
    ASSERT_TRUE(Send(One(0, 504, 503, 0)));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "Your skill in Alchemy has increased by 0.1%.  It is now 50.4%.");
}

// The entry numbered 50 fills skill 49, the last index the tables accept. Skill 50 lies outside
// them, as the out-of-range test below shows.
TEST_F(SkillsTest, AFullListWithoutARequestOnlyFillsTheTables) {
    ASSERT_TRUE(Send(ListOf(0, {{1, 10, 11, 2}, {50, 1000, 999, 1}, {51, 7, 7, 0}})));
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(Skills::Get(0).value, 10);
    EXPECT_EQ(Skills::Get(0).base, 11);
    EXPECT_EQ(Skills::Get(0).lock, 2);
    EXPECT_EQ(Skills::Get(49).value, 1000);
    EXPECT_EQ(changed, std::vector<int>{-1});
    // A new full list clears what it does not name.
    ASSERT_TRUE(Send(ListOf(0, {{2, 20, 20, 0}})));
    EXPECT_EQ(Skills::Get(0).value, 0);
    EXPECT_EQ(Skills::Get(0).lock, 0);
    EXPECT_EQ(Skills::Get(1).value, 20);
}

// A single-skill update neither opens the requested window nor clears the request. The first type
// 0 list raises the window once and clears the request, so the next list raises nothing.
TEST_F(SkillsTest, ARequestedWindowOpensWithTheNextListOnce) {
    Skills::RequestWindow();
    ASSERT_TRUE(Skills::WindowRequested());
    ASSERT_TRUE(Send(One(0, 5, 5, 0)));
    EXPECT_EQ(raised, 0);
    ASSERT_TRUE(Send(ListOf(0, {{1, 10, 10, 0}})));
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(Skills::WindowRequested());
    ASSERT_TRUE(Send(ListOf(0, {{1, 10, 10, 0}})));
    EXPECT_EQ(raised, 1);
    // Another type does the first step only.
    Skills::RequestWindow();
    // A type 2 list answers the request by raising the window, but it leaves the tables alone:
    // skill 0 keeps its 10.
    ASSERT_TRUE(Send(ListOf(2, {{1, 99, 99, 0}})));
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(Skills::Get(0).value, 10);
}

// A type 1 list goes to its own window as a whole List indexed from 0. Number 3 lands at index 2,
// and the shared tables stay as the type 0 list left them.
TEST_F(SkillsTest, ASeparateListOpensItsOwnWindowAndLeavesTheTables) {
    ASSERT_TRUE(Send(ListOf(0, {{1, 10, 10, 0}})));
    ASSERT_TRUE(Send(ListOf(1, {{3, 300, 250, 1}})));
    ASSERT_EQ(separate.size(), 1u);
    EXPECT_EQ(separate[0][2].value, 300);
    EXPECT_EQ(separate[0][2].base, 250);
    EXPECT_EQ(separate[0][0].value, 0);
    EXPECT_EQ(Skills::Get(0).value, 10);
    EXPECT_EQ(Skills::Get(2).value, 0);
}

// Lock values 0 to 2 are kept as they are. Any other value, such as 7 from a list or 3 from an
// update, is stored as 0.
TEST_F(SkillsTest, AnUnknownLockStateCountsAsUp) {
    ASSERT_TRUE(Send(ListOf(0, {{1, 10, 10, 7}})));
    EXPECT_EQ(Skills::Get(0).lock, 0);
    ASSERT_TRUE(Send(One(1, 10, 10, 3)));
    EXPECT_EQ(Skills::Get(1).lock, 0);
    ASSERT_TRUE(Send(One(1, 10, 10, 2)));
    EXPECT_EQ(Skills::Get(1).lock, 2);
}

TEST_F(SkillsTest, SkillNumbersOutOfRangeAndShortPacketsChangeNothing) {
    ASSERT_TRUE(Send(ListOf(0, {{1, 10, 10, 0}})));
    changed.clear();
    // Skill 50 lies past the last index, so the update changes nothing and calls no hook.
    ASSERT_TRUE(Send(One(50, 700, 700, 0)));
    EXPECT_TRUE(changed.empty());
    Bytes shortOne = One(0, 700, 700, 0);
    // After the last byte is dropped, the length byte is rewritten so the header agrees with the
    // shorter size. The handler then sees a body too short for its type and returns false instead
    // of reading past the end.
    shortOne.pop_back();
    shortOne[2] = uint8_t(shortOne.size());
    EXPECT_FALSE(Send(shortOne));
    EXPECT_EQ(Skills::Get(0).value, 10);
    Bytes shortNames = Names({{1, "Alchemy"}});
    shortNames.pop_back();
    shortNames[2] = uint8_t(shortNames.size());
    EXPECT_FALSE(Send(shortNames));
    // A list whose last entry is cut keeps nothing of it.
    Bytes cut = ListOf(0, {{1, 10, 10, 0}, {2, 20, 20, 0}}, false);
    cut.pop_back();
    cut[2] = uint8_t(cut.size());
    EXPECT_FALSE(Send(cut));
    EXPECT_EQ(Skills::Get(1).value, 0);
}

TEST_F(SkillsTest, DecreaseTextAndNumbersOfNames) {
    // A negative change is worded as a decrease: -12 over 488 reads 1.2% and 48.8%.
    EXPECT_EQ(Skills::ChangeText("Hiding", -12, 488), "Your skill in Hiding has decreased by 1.2%.  It is now 48.8%.");
    ASSERT_TRUE(Send(Names({{0, "Alchemy"}, {1, "Hiding"}})));
    // NumberOf trims spaces and ignores case. A name that matches nothing, or an empty string,
    // gives -1.
    EXPECT_EQ(Skills::NumberOf("Hiding"), 1);
    EXPECT_EQ(Skills::NumberOf("  hiding "), 1);
    EXPECT_EQ(Skills::NumberOf("Juggling"), -1);
    EXPECT_EQ(Skills::NumberOf(""), -1);
    EXPECT_EQ(Skills::SpellNumber("Cure"), 10);
    EXPECT_EQ(Skills::SpellNumber("greater heal"), 28);
    EXPECT_EQ(Skills::SpellNumber("Juggling"), -1);
}

// The lock cycles 0 to 1 to 2 and back to 0, so a lock of 2 becomes 0 and then 1. Each cycle sends
// one 0x3A packet; CycleLock(50) is refused and sends nothing, so the buffer holds exactly two
// packets.
TEST_F(SkillsTest, TheLockButtonCyclesAndSendsTheSkillCountedFromZero) {
    CClientSock socket;
    socket.plainSendFlag = 1;
    ConnectionList::mainSocket = &socket;
    ASSERT_TRUE(Send(ListOf(0, {{4, 10, 10, 2}})));
    ASSERT_TRUE(Skills::CycleLock(3));
    EXPECT_EQ(Skills::Get(3).lock, 0);
    ASSERT_TRUE(Skills::CycleLock(3));
    EXPECT_EQ(Skills::Get(3).lock, 1);
    EXPECT_FALSE(Skills::CycleLock(50));
    // 0x3A: id, length 6, skill number (from 0), lock.
    const Bytes sent(socket.SendBuffer(), socket.SendBuffer() + socket.SendLength());
    EXPECT_EQ(sent, (Bytes{0x3A, 0x00, 0x06, 0x00, 0x03, 0x00, 0x3A, 0x00, 0x06, 0x00, 0x03, 0x01}));
    ConnectionList::mainSocket = nullptr;
}

// The skill records of the data files name the skills before the server's names do; a
// skill's number is its record's index, so a missing record shifts none of the later skills.
TEST_F(SkillsTest, TheDataRecordsNameTheSkills) {
    // Seventeen in-memory files, of which entries 15 and 16 serve as the index and the data. Each
    // index entry holds three 32-bit little-endian words: the offset, the length, and a 0.
    std::vector<std::vector<uint8_t>> files(17);
    auto le32 = [](std::vector<uint8_t>& b, uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    const std::vector<std::string> records = {"Mining", "", "Fishing"};
    std::vector<uint8_t>& idx = files[15];
    std::vector<uint8_t>& mul = files[16];
    for (const std::string& name : records) {
        if (name.empty()) {
            // A missing record has an offset of 0xFFFFFFFF and a length of 0, so it keeps its
            // index without data.
            le32(idx, 0xFFFFFFFFu);
            le32(idx, 0);
            le32(idx, 0);
            continue;
        }
        le32(idx, uint32_t(mul.size()));
        // A record is one leading byte, the name and a closing 0, so its length is the name's
        // length + 2.
        le32(idx, uint32_t(name.size() + 2));
        le32(idx, 0);
        mul.push_back(1);
        mul.insert(mul.end(), name.begin(), name.end());
        mul.push_back(0);
    }
    CDHDCache::InitInMemory(files, {});
    // The server puts Fishing at index 1, but the data record puts it at index 2, and NumberOf
    // follows the record. Hiding keeps the server's index 2.
    ASSERT_TRUE(Send(Names({{0, "Alchemy"}, {0, "Fishing"}, {0, "Hiding"}})));
    EXPECT_EQ(Skills::NumberOf("Fishing"), 2);
    EXPECT_EQ(Skills::NumberOf("mining"), 0);
    EXPECT_EQ(Skills::NumberOf("Hiding"), 2);
    EXPECT_EQ(Skills::DataNames()[1], "") << "the missing record keeps its place";
    // The cache is shut down so that later tests do not find these records.
    CDHDCache::shutdown();
}

}  // namespace
