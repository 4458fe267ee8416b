// Configuration, login, per-character, speech, filter, key, macro, skill-group and layout files.
#include "DatagenFixture.h"
#include "World.h"

#include <algorithm>
#include <set>
#include <sstream>

using namespace datagen_test;

namespace {

std::string Text(const char* name) {
    const auto& b = File(name);
    return std::string(b.begin(), b.end());
}

// Splits a generated text file into lines and drops a trailing '\r'. CRLF and LF files then
// compare alike. Empty lines are kept, and a last line without a newline is still returned.
std::vector<std::string> Lines(const char* name) {
    std::istringstream in(Text(name));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

TEST(DatagenSettings, LoginConfigurationPointsAtLoopbackPort2593) {
    bool found = false;
    // Only a whole line that matches exactly counts. Leading or trailing spaces would fail the
    // test.
    for (const std::string& l : Lines("login.cfg")) found |= l == "LoginServer=127.0.0.1,2593";
    EXPECT_TRUE(found);
    EXPECT_EQ(Manifest("login_port"), "2593");
}

TEST(DatagenSettings, MainConfigurationUsesKeyEqualsValueLinesAndTheSeparator) {
    bool separator = false;
    for (const std::string& l : Lines("zn.cfg")) {
        // Empty lines and lines starting with ';' are comments. The dashed separator has to be one
        // of them.
        if (l.empty() || l[0] == ';') {
            separator |= l == ";------------------------------";
            continue;
        }
        EXPECT_NE(l.find('='), std::string::npos) << l;
        // rfind with start position 0 returns 0 only for a line that begins with the prefix. So
        // this fails for any LoginServer= line in zn.cfg.
        EXPECT_NE(l.rfind("LoginServer=", 0), 0u) << "login servers belong to login.cfg";
    }
    EXPECT_TRUE(separator);
}

// The file is exactly 20 bytes. It holds the speech hue 690 as a 16-bit value at byte 0 and the
// emote hue 549 at byte 10.
TEST(DatagenSettings, CharacterDataHoldsDefaultSpeechAndEmoteHues) {
    const auto& c = File("chardata.mul");
    ASSERT_EQ(c.size(), 20u);
    EXPECT_EQ(U16(c, 0), 690);
    EXPECT_EQ(U16(c, 10), 549);
}

// Each record is a 4-byte header whose bytes 2 and 3 give a big-endian pattern length n, followed
// by n pattern bytes. "*bank*" therefore takes 4 + 6 = 10 bytes. Bytes 0 and 1 are not checked.
// The loop must land exactly on the file's end.
TEST(DatagenSettings, SpeechKeywordsAreBigEndianRecordsToTheEnd) {
    const auto& s = File("speech.mul");
    size_t p = 0, records = 0;
    std::vector<std::string> patterns;
    while (p < s.size()) {
        ASSERT_LE(p + 4, s.size());
        size_t n = (s[p + 2] << 8) | s[p + 3];
        ASSERT_LE(p + 4 + n, s.size());
        patterns.emplace_back(s.begin() + p + 4, s.begin() + p + 4 + n);
        p += 4 + n;
        ++records;
    }
    EXPECT_EQ(p, s.size());
    EXPECT_EQ(patterns.at(0), "*bank*");
    EXPECT_GE(records, 4u);
}

// Each character is stored as a 16-bit value equal to its code plus the manifest offset 0x2A. 'd'
// (0x64) is stored as 0x8E, for example. Subtracting 0x2A restores the CRLF-separated list.
TEST(DatagenSettings, ObscenityListIsScrambledByTheManifestOffset) {
    EXPECT_EQ(Manifest("obscenity_offset"), "0x2A");
    const auto& b = File("znobscene.lst");
    ASSERT_EQ(b.size() % 2, 0u);
    std::string decoded;
    for (size_t p = 0; p < b.size(); p += 2) decoded += static_cast<char>(U16(b, p) - 0x2A);
    EXPECT_EQ(decoded, "darn\r\nblast\r\nrats\r\n");
}

// Records are 34 bytes each. The first starts with a NUL-terminated name, and bytes 30..33 hold
// the 32-bit value 0x123.
TEST(DatagenSettings, IgnoreListHolds34ByteRecords) {
    const auto& b = File("ignore.lst");
    ASSERT_EQ(b.size() % 34, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "Loudmouth");
    EXPECT_EQ(U32(b, 30), 0x123u);
}

// Macros as header (key name, then ctrl, alt and shift flags), action lines, "#" line.
struct MacroText {
    // The header line with its last six characters removed. "F10 0 0 0" gives "F10".
    std::string key;
    // The lines that follow the header up to the next "#" line.
    std::vector<std::string> actions;
};

// A "#" line ends a macro, and the next non-empty line is read as the new header. The state starts
// as "header", so the file's first line opens a macro. A header's last six characters must be the
// ctrl, alt and shift flags, made only of '0', '1' and spaces.
std::vector<MacroText> ReadMacros() {
    std::vector<MacroText> macros;
    bool header = true;
    for (const std::string& l : Lines("macros.txt")) {
        if (l.empty()) continue;
        if (l[0] == '#') {
            header = true;
            continue;
        }
        if (header) {
            EXPECT_GE(l.size(), 7u) << l;
            EXPECT_EQ(l.substr(l.size() - 6).find_first_not_of("01 "), std::string::npos) << l;
            macros.push_back({l.substr(0, l.size() - 6), {}});
            header = false;
        } else if (!macros.empty()) {
            macros.back().actions.push_back(l);
        }
    }
    return macros;
}

// keynames.txt must have exactly 89 lines, with F1 at index 59 and F12 at index 88. Every macro
// key must be one of those lines except a single key, NoSuchKey.
TEST(DatagenSettings, KeyNamesHave89LinesAndMacrosUseThemButOne) {
    std::vector<std::string> keys = Lines("keynames.txt");
    ASSERT_EQ(keys.size(), 89u);
    EXPECT_EQ(keys[59], "F1");
    EXPECT_EQ(keys[88], "F12");
    std::vector<std::string> unknown;
    for (const MacroText& m : ReadMacros())
        if (std::find(keys.begin(), keys.end(), m.key) == keys.end()) unknown.push_back(m.key);
    EXPECT_EQ(unknown, std::vector<std::string>{"NoSuchKey"});
}

// An action's word is the text before its first space. All 36 words must appear, and the set must
// hold exactly 36, so no other word is allowed. Exactly one macro may have 11 actions, and the
// rest at most 10.
TEST(DatagenSettings, MacrosUseEveryActionWordAndOneMacroHasElevenActions) {
    const char* const words[36] = {
        "Say",        "Emote",      "Whisper",   "Yell",       "Walk",        "War/Peace",   "Paste",
        "Open",       "Close",      "Minimize",  "Maximize",   "OpenDoor",    "UseSkill",    "LastSkill",
        "CastSpell",  "LastSpell",  "LastObject", "Bow",       "Salute",      "QuitGame",    "AllNames",
        "LastTarget", "TargetSelf", "Arm/Disarm", "WaitForTarg", "TargetNext", "AttackLast", "Delay",
        "CircleTrans", "Command",   "CloseGumps", "AlwaysRun", "SaveDesktop", "KillGumpOpen", "WresDisarm",
        "WresStun",
    };
    std::vector<MacroText> macros = ReadMacros();
    std::set<std::string> used;
    int eleven = 0;
    for (const MacroText& m : macros) {
        // When a line has no space, find returns npos and substr keeps the whole line as the word.
        for (const std::string& a : m.actions) used.insert(a.substr(0, a.find(' ')));
        if (m.actions.size() == 11) ++eleven;
        else EXPECT_LE(m.actions.size(), 10u) << m.key;
    }
    for (const char* w : words) EXPECT_TRUE(used.count(w)) << w;
    EXPECT_EQ(used.size(), 36u);
    EXPECT_EQ(eleven, 1);
    // The keyword line and the speech modes each have a key of their own.
    auto find = [&](const std::string& key) {
        for (const MacroText& m : macros)
            if (m.key == key) return m.actions;
        return std::vector<std::string>{};
    };
    EXPECT_EQ(find("F10"), std::vector<std::string>{"Say bank balance please"});
    EXPECT_EQ(find("F7"), std::vector<std::string>{"Emote waves"});
}

// The file starts with a 32-bit count. It is followed by count-1 name slots of 17 bytes, the first
// of which must read "Combat", and then 50 32-bit group numbers. With count 5 the size is 4 + 4*17
// + 50*4 = 272 bytes.
TEST(DatagenSettings, SkillGroupsFileHasCountNamesAndFiftyGroups) {
    const auto& b = File("skillgrp.mul");
    int count = static_cast<int>(U32(b, 0));
    ASSERT_GE(count, 1);
    ASSERT_EQ(b.size(), 4u + (count - 1) * 17 + 50 * 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[4])), "Combat");
    // Each of the 50 entries must be a group number below count.
    for (int s = 0; s < 50; ++s) EXPECT_LT(static_cast<int>(U32(b, 4 + (count - 1) * 17 + 4 * s)), count);
}

// The walk skips a 4-byte header. After that, every record is a type byte followed by sizes[type]
// field bytes, so a type-16 record takes 26 bytes. The records must tile the file exactly, begin
// with type 16 and include types 10, 3 and 4.
TEST(DatagenSettings, NewPlayerLayoutRecordsFillTheFileExactly) {
    const auto& b = File("desktop.nwb");
    // Field bytes after the type byte, by record type.
    const int sizes[17] = {9, 9, 13, 13, 13, 14, 9, 9, 9, 8, 32, 24, 24, 24, 24, 9, 25};
    size_t p = 4;
    std::vector<int> types;
    while (p < b.size()) {
        int type = b[p];
        // Stops before a type byte outside 0..16 could index past sizes.
        ASSERT_LT(type, 17);
        types.push_back(type);
        p += 1 + sizes[type];
    }
    // The loop exits once p reaches or passes the end. Equality therefore means the last record
    // ends exactly at the file's end.
    EXPECT_EQ(p, b.size());
    EXPECT_EQ(types.front(), 16);
    EXPECT_NE(std::find(types.begin(), types.end(), 10), types.end());
    // A container (the backpack's place for a new player) and the skills window.
    EXPECT_NE(std::find(types.begin(), types.end(), 3), types.end());
    EXPECT_NE(std::find(types.begin(), types.end(), 4), types.end());
}

}  // namespace
