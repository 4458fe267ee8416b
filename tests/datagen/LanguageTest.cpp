// IFF containers: the language code list and the localized sections, walked block by block.
#include "DatagenFixture.h"

#include <algorithm>
#include <map>
#include <set>

using namespace datagen_test;

namespace {

// Block sizes are big-endian, unlike the U32 reads of the chunk contents; at() throws on a read
// past the end.
uint32_t BE32(const std::vector<uint8_t>& b, size_t p) {
    return (static_cast<uint32_t>(b.at(p)) << 24) | (b.at(p + 1) << 16) | (b.at(p + 2) << 8) | b.at(p + 3);
}

struct Block {
    std::string tag;  // chunk tag, or the form type for a FORM
    bool form;
    size_t data, size;  // data starts after the header; size as stored
};

// The blocks directly inside [begin, end); fails the test on a block running past end.
std::vector<Block> Children(const std::vector<uint8_t>& b, size_t begin, size_t end) {
    std::vector<Block> out;
    size_t p = begin;
    while (p < end) {
        // Each block header is a 4-byte tag and a 4-byte size.
        EXPECT_LE(p + 8, end);
        if (p + 8 > end) break;
        std::string tag(b.begin() + p, b.begin() + p + 4);
        uint32_t size = BE32(b, p + 4);
        EXPECT_LE(p + 8 + size, end) << tag;
        if (tag == "FORM") {
            // A FORM's data opens with its 4-byte form type, which becomes the tag; the stored
            // size still counts those 4 bytes, so callers end the children at data + size - 4.
            out.push_back({std::string(b.begin() + p + 8, b.begin() + p + 12), true, p + 12, size});
            p += 8 + size;
        } else {
            out.push_back({tag, false, p + 8, size});
            // A 5-byte chunk, for example, takes 8 + 5 + 1 = 14 bytes.
            p += 8 + size + (size % 2);  // odd chunks carry a pad byte
        }
    }
    // The blocks must fill the range exactly; a block that overruns leaves p past end.
    EXPECT_EQ(p, end);
    return out;
}

// Blocks inside DATA/LANG of a section or code file.
std::vector<Block> LangBlocks(const std::vector<uint8_t>& b) {
    auto top = Children(b, 0, b.size());
    EXPECT_EQ(top.size(), 1u);
    EXPECT_TRUE(top.at(0).form && top[0].tag == "DATA");
    // The 4 is taken off because data already starts after the form type, which the stored size
    // includes.
    auto lang = Children(b, top[0].data, top[0].data + top[0].size - 4);
    EXPECT_TRUE(lang.at(0).form && lang[0].tag == "LANG");
    return Children(b, lang[0].data, lang[0].data + lang[0].size - 4);
}

// Reads a NUL-terminated string starting at p and leaves p just after the NUL.
std::string CString(const std::vector<uint8_t>& b, size_t& p) {
    std::string s;
    while (b.at(p)) s += static_cast<char>(b[p++]);
    ++p;
    return s;
}

struct Section {
    int charSize = 0;
    uint32_t count = 0;
    std::vector<std::string> strings;  // 16-bit strings kept as their low bytes (tests use ASCII)
    std::map<std::string, Block> chunks;
};

Section Load(const std::string& file) {
    const auto& b = File(file);
    Section s;
    auto blocks = LangBlocks(b);
    EXPECT_EQ(blocks.at(0).tag, "INFO");
    // Chunks are keyed by tag, so a later chunk with the same tag replaces an earlier one.
    for (const Block& k : blocks) s.chunks[k.tag] = k;
    size_t p = blocks[0].data;
    // INFO is read as a string, the 32-bit character size, 4 skipped bytes, a second string, 4
    // skipped bytes, then the 32-bit string count, and the chunk must end exactly there.
    CString(b, p);
    s.charSize = static_cast<int>(U32(b, p));
    p += 8;
    CString(b, p);
    p += 4;
    s.count = U32(b, p);
    p += 4;
    EXPECT_EQ(p, blocks[0].data + blocks[0].size) << file;
    const Block& text = s.chunks.at("TEXT");
    p = text.data;
    while (p < text.data + text.size) {
        std::string str;
        // With a character size of 1, strings are NUL-terminated bytes; otherwise they are 16-bit
        // units ending at a zero unit, of which only the low byte is kept.
        if (s.charSize == 1) {
            str = CString(b, p);
        } else {
            for (; U16(b, p); p += 2) str += static_cast<char>(U16(b, p) & 0xFF);
            p += 2;
        }
        s.strings.push_back(str);
    }
    EXPECT_EQ(p, text.data + text.size) << file;
    // The stored count must match the number of strings found in TEXT.
    EXPECT_EQ(s.strings.size(), s.count) << file;
    return s;
}

TEST(DatagenLanguage, LanguageCodesSitInDataLangWin3) {
    const auto& b = File("langcode.iff");
    auto top = Children(b, 0, b.size());
    // The code file nests three FORMs (DATA, LANG, WIN3); each child range drops the 4 bytes of
    // the form type.
    auto lang = Children(b, top.at(0).data, top[0].data + top[0].size - 4);
    auto win3 = Children(b, lang.at(0).data, lang[0].data + lang[0].size - 4);
    ASSERT_EQ(win3.size(), 1u);
    EXPECT_EQ(win3[0].tag, "WIN3");
    auto codes = Children(b, win3[0].data, win3[0].data + win3[0].size - 4);
    ASSERT_EQ(codes.size(), 4u);
    size_t p = codes[0].data;
    EXPECT_EQ(codes[0].tag, "CODE");
    EXPECT_EQ(CString(b, p), "enu");
    // The code string is followed by a 32-bit number, then two more strings.
    EXPECT_EQ(U32(b, p), 101u);
    p += 4;
    EXPECT_EQ(CString(b, p), "English");
    EXPECT_EQ(CString(b, p), "United States");
}

TEST(DatagenLanguage, SectionsPreloadedAtStartupExist) {
    for (const char* name : {"intro", "gt_0000", "gt_1010", "gt_2000", "gt_2310", "gt_2400", "gt_5000",
                             "gt_5400", "skilname", "chat", "options", "tooltips", "cliloc-1", "cliloc00"}) {
        Section s = Load(std::string(name) + ".enu");
        EXPECT_GT(s.count, 0u) << name;
    }
}

TEST(DatagenLanguage, SkillNamesSectionHas49Names) {
    Section s = Load("skilname.enu");
    ASSERT_EQ(s.strings.size(), 49u);
    EXPECT_EQ(s.strings[0], "Alchemy");
}

TEST(DatagenLanguage, LocalizedMessagesCarryTheArgumentGrammar) {
    Section s = Load("cliloc00.enu");
    // A character size of 2 means TEXT holds 16-bit strings.
    EXPECT_EQ(s.charSize, 2);
    ASSERT_EQ(s.strings.size(), 1000u);
    // Messages carry numbered ~...~ placeholders, in named form and in #number form.
    EXPECT_EQ(s.strings[1], "~1_NAME~ hits ~2_TARGET~.");
    EXPECT_EQ(s.strings[3], "~#1000000~ Good luck!");
    // The German file is shorter, so later numbers fall back to the English one.
    EXPECT_LT(Load("cliloc00.deu").strings.size(), 1000u);
}

TEST(DatagenLanguage, KeyedAndTimedSectionsCarryTheirTables) {
    Section chat = Load("chat.enu");
    ASSERT_TRUE(chat.chunks.count("TKEY"));
    const auto& b = File("chat.enu");
    size_t p = chat.chunks["TKEY"].data;
    EXPECT_EQ(U32(b, p), 0u);      // string index
    EXPECT_EQ(U32(b, p + 4), 1u);  // key count
    EXPECT_EQ(U32(b, p + 8), 100u);
    Section intro = Load("intro.enu");
    for (const char* t : {"TIME", "POSN", "COLR", "FONT"}) {
        ASSERT_TRUE(intro.chunks.count(t)) << t;
        // Each table must hold 4 bytes per string, or a whole multiple of that; 12 strings, for
        // example, require a size divisible by 48.
        EXPECT_EQ(intro.chunks[t].size % (4 * intro.count), 0u) << t;
    }
}

TEST(DatagenLanguage, OptionsSectionFollowsTheTabAndItemGrammar) {
    Section s = Load("options.enu");
    const std::vector<std::string>& v = s.strings;
    int nextTab = 0, items = 0;
    // String 0 is not part of the grammar; parsing starts at string 1.
    size_t i = 1;
    bool ended = false;
    while (i < v.size()) {
        if (v[i] == "#END") {
            ended = true;
            break;
        }
        // A tab is four strings: "##", then "#TAB" with one digit that must count up from 0, then
        // two more; all four are consumed together.
        if (v[i] == "##") {
            ASSERT_LT(i + 3, v.size());
            ASSERT_EQ(v[i + 1].substr(0, 4), "#TAB");
            // The single-character digit limits tabs to 0 through 9.
            EXPECT_EQ(v[i + 1][4] - '0', nextTab++);
            i += 4;
            continue;
        }
        ASSERT_GT(nextTab, 0) << "item before the first tab";
        // An item is two strings: a label, then a spec that starts with a known keyword and names
        // its directive after '%'.
        const std::string& spec = v.at(i + 1);
        bool known = false;
        for (const char* k : {"#CHECKBOX", "#COLOR", "#HUE", "#RADIO", "#UNIFONT", "#SLIDER", "#DUMMY"})
            known |= spec.rfind(k, 0) == 0;
        EXPECT_TRUE(known) << spec;
        if (spec != "#DUMMY") {
            EXPECT_NE(spec.find('%'), std::string::npos) << spec;
        }
        if (spec.rfind("#SLIDER", 0) == 0) {
            EXPECT_NE(spec.find('-'), std::string::npos) << spec;
        }
        ++items;
        i += 2;
    }
    EXPECT_TRUE(ended);
    // Exactly ten tabs must appear before "#END".
    EXPECT_EQ(nextTab, 10);
    EXPECT_GT(items, 30);
}

// A radio whose stored value (the language's default, "English") is none of its choices.
TEST(DatagenLanguage, OptionsHaveARadioWithoutTheStoredValueAmongItsChoices) {
    Section s = Load("options.enu");
    bool found = false;
    for (const std::string& spec : s.strings)
        if (spec.rfind("#RADIO[", 0) == 0 && spec.find("%Language") != std::string::npos)
            found = spec.find("English") == std::string::npos;
    EXPECT_TRUE(found);
    EXPECT_NE(std::find(s.strings.begin(), s.strings.end(), "#DUMMY"), s.strings.end());
}

// The directive each item edits must be of the kind its keyword needs.
TEST(DatagenLanguage, OptionsItemsEditDirectivesOfTheirKind) {
    const std::set<std::string> switches = {
        "Sound", "Music", "Footsteps", "AllowPathfind", "HoldTabForCombat", "OffsetGumps", "AutoArrangeMinimized",
        "AssumePlayAsGhost", "UseCircleTrans", "ScaleBarkTimes", "FrameSkipping", "NotorietyQuery", "ShowIntroAnim",
        "OrderCacheOnStartup", "SaveJournal", "JournalSaveUnicode", "RememberAcctPW", "GlobalQueue", "FilterPWOn",
        "ObscenityFilter", "FullScreen", "UseToolTips", "PopupHelpEnabled", "PopupHelpSticky",
        "PopupHelpPersistant", "TranslationServer", "TranslationServerAutomatic", "ColoredLighting", "ShadedFonts",
        "ShowIncomingNames", "StatReport", "DarkNights", "AlwaysRun", "NewbieDesktop", "TreeCanopies",
        "Desolation", "CombatMusic", "Sound8Bit$", "ReverseSpeakers$", "UnicodeSpeech$", "MouseThread$",
        "PageFlip$", "GDIFullScreen$", "Use565$", "EnableMessenger$", "ZNMessengerPing$"};
    const std::set<std::string> numbers = {"SkillReportDiff", "SoundVol", "MusicVol", "BarkTimeModifier",
                                           "CircleTransRadius", "ToolTipPreDelay", "PopupHelpPreDelay",
                                           "ChatFontNumber", "BarkFontNumber", "PopupHelpTextFont", "ToolTipFont"};
    const std::set<std::string> texts = {"FullScreenRes", "GamePlayWindowSize", "Language"};
    Section s = Load("options.enu");
    // The bound i + 1 < size leaves out the final string.
    for (size_t i = 1; i + 1 < s.strings.size(); ++i) {
        const std::string& spec = s.strings[i];
        size_t pct = spec.find('%');
        // Only specs containing a '%' are checked; "##" and the tab headers are skipped.
        if (spec[0] != '#' || spec == "##" || spec.rfind("#TAB", 0) == 0 || pct == std::string::npos) continue;
        // The key is everything after the first '%', so a spec with two '%' signs in a row yields
        // a key such as "%SpeechHue", which the colour list below accepts.
        std::string key = spec.substr(pct + 1);
        if (spec.rfind("#CHECKBOX", 0) == 0) {
            EXPECT_TRUE(switches.count(key)) << spec;
        } else if (spec.rfind("#SLIDER", 0) == 0 || spec.rfind("#UNIFONT", 0) == 0) {
            EXPECT_TRUE(numbers.count(key)) << spec;
        } else if (spec.rfind("#RADIO", 0) == 0) {
            EXPECT_TRUE(texts.count(key)) << spec;
        } else {
            // Any other keyword, such as #COLOR or #HUE, must edit a colour directive.
            bool colour = key.rfind("ChatColor", 0) == 0 || key.rfind("HighlightColor", 0) == 0 ||
                          key == "ToolTipTextColor" || key == "PopupHelpTextColor" || key == "PartyMessageColor" ||
                          key == "%SpeechHue" || key == "%EmoteHue" || key == "%PartyMessageColor";
            EXPECT_TRUE(colour) << spec;
        }
    }
}


}  // namespace
