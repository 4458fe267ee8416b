// Writes "langcode.iff" and the localized string sections (IFF containers: big-endian block
// sizes, little-endian numbers inside the chunks).
#include "ByteWriter.h"
#include "DataSet.h"
#include "Skills.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace datagen {

namespace {

// Writes exactly four characters with no terminator; each tag used in this file has four letters.
void Tag(ByteWriter& w, const char* tag) { w.Raw(std::string_view(tag, 4)); }
// Most significant byte first; for example, a size of 0x106 goes out as 00 00 01 06.
void SizeBE(ByteWriter& w, uint32_t v) {
    w.U8(v >> 24);
    w.U8(v >> 16);
    w.U8(v >> 8);
    w.U8(v);
}

// Layout: tag, big-endian size, data, then a pad byte for odd sizes. The size counts the data
// alone, so 5 bytes of data make a 14-byte chunk with the size field 5.
std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& data) {
    ByteWriter w;
    Tag(w, tag);
    SizeBE(w, static_cast<uint32_t>(data.size()));
    w.Raw(data);
    if (data.size() % 2) w.U8(0);  // odd chunks are padded to an even length
    return std::move(w.Bytes());
}

// The size counts the type tag and all parts, not "FORM" or the size field. Parts are whole chunks
// or forms of even length, so the form never needs a pad.
std::vector<uint8_t> Form(const char* type, const std::vector<std::vector<uint8_t>>& parts) {
    ByteWriter body;
    Tag(body, type);
    for (const auto& p : parts) body.Raw(p);
    ByteWriter w;
    Tag(w, "FORM");
    SizeBE(w, static_cast<uint32_t>(body.Size()));
    w.Raw(body.Bytes());
    return std::move(w.Bytes());
}

// UTF-8 text to 16-bit code units (the generator's texts stay in the basic plane).
std::vector<uint16_t> Widen(const std::string& s) {
    std::vector<uint16_t> out;
    // Decodes one-, two- and three-byte sequences without checking the continuation bytes; any
    // lead byte that is neither ASCII nor 110xxxxx is read as a three-byte lead. A sequence cut
    // off at the end stops the loop and is dropped. Example: "ü" is C3 BC, giving (0x03 << 6) |
    // 0x3C = 0xFC.
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) { out.push_back(c); i += 1; }
        else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) { out.push_back(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)); i += 2; }
        else if (i + 2 < s.size()) { out.push_back(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F)); i += 3; }
        else break;
    }
    return out;
}

// Each non-empty vector becomes one chunk after TEXT, written in order; nothing ties their lengths
// to the number of strings, so callers give one entry per string.
struct SectionExtras {
    std::vector<uint32_t> colours;  // 0xRRGGBB per string
    std::vector<int> fonts;
    std::vector<std::pair<int, int>> positions, times;
    std::vector<std::vector<uint32_t>> keys;  // TKEY lists per string
};

// Result: FORM DATA holding FORM LANG, which holds INFO, TEXT and then any of COLR, FONT, POSN,
// TIME and TKEY that have entries. INFO carries the NUL-ended name, the char size, 1, the
// NUL-ended "generated", 0 and the string count.
std::vector<uint8_t> Section(const std::string& name, const std::vector<std::string>& strings, int charSize,
                             const SectionExtras& x = {}) {
    ByteWriter info;
    info.Raw(name);
    info.U8(0);
    info.U32(static_cast<uint32_t>(charSize));
    info.U32(1);
    info.Raw("generated");
    info.U8(0);
    info.U32(0);
    info.U32(static_cast<uint32_t>(strings.size()));
    std::vector<std::vector<uint8_t>> parts = {Chunk("INFO", info.Bytes())};
    ByteWriter text;
    for (const std::string& s : strings) {
        // Any charSize other than 1 takes the 16-bit path: code units from Widen and a 16-bit zero
        // terminator.
        if (charSize == 1) {
            text.Raw(s);
            text.U8(0);
        } else {
            for (uint16_t u : Widen(s)) text.U16(u);
            text.U16(0);
        }
    }
    parts.push_back(Chunk("TEXT", text.Bytes()));
    if (!x.colours.empty()) {
        ByteWriter w;
        // Each 0xRRGGBB is split into three 32-bit channel values; 0xF0E0C0 becomes 240, 224, 192.
        for (uint32_t c : x.colours) { w.U32(c >> 16 & 0xFF); w.U32(c >> 8 & 0xFF); w.U32(c & 0xFF); }
        parts.push_back(Chunk("COLR", w.Bytes()));
    }
    if (!x.fonts.empty()) {
        ByteWriter w;
        for (int f : x.fonts) w.U32(f);
        parts.push_back(Chunk("FONT", w.Bytes()));
    }
    if (!x.positions.empty()) {
        ByteWriter w;
        for (auto p : x.positions) { w.U32(p.first); w.U32(p.second); }
        parts.push_back(Chunk("POSN", w.Bytes()));
    }
    if (!x.times.empty()) {
        ByteWriter w;
        for (auto t : x.times) { w.U32(t.first); w.U32(t.second); }
        parts.push_back(Chunk("TIME", w.Bytes()));
    }
    if (!x.keys.empty()) {
        ByteWriter w;
        // One record per string: its index, the number of keys, then the keys.
        for (size_t i = 0; i < x.keys.size(); ++i) {
            w.U32(static_cast<uint32_t>(i));
            w.U32(static_cast<uint32_t>(x.keys[i].size()));
            for (uint32_t k : x.keys[i]) w.U32(k);
        }
        parts.push_back(Chunk("TKEY", w.Bytes()));
    }
    return Form("DATA", {Form("LANG", parts)});
}

// Each CODE chunk holds the NUL-ended code, a 32-bit id, and the NUL-ended language and country,
// all nested as DATA, LANG, WIN3.
std::vector<uint8_t> LangCodes() {
    struct Code {
        const char* code;
        uint32_t id;
        const char* language;
        const char* country;
    };
    // The jpn id is the character constant '?', stored as its value 63.
    const Code codes[] = {{"enu", 101, "English", "United States"},
                          {"deu", 7, "German", "Germany"},
                          {"fra", 12, "French", "France"},
                          {"jpn", '?', "Japanese", "Japan"}};
    std::vector<std::vector<uint8_t>> chunks;
    for (const Code& c : codes) {
        ByteWriter w;
        w.Raw(c.code);
        w.U8(0);
        w.U32(c.id);
        w.Raw(c.language);
        w.U8(0);
        w.Raw(c.country);
        w.U8(0);
        chunks.push_back(Chunk("CODE", w.Bytes()));
    }
    return Form("DATA", {Form("LANG", {Form("WIN3", chunks)})});
}

// The options window's tabs and settings, in the grammar its reader expects.
std::vector<std::string> OptionsStrings() {
    // A header line first; each tab then adds "##", "#TAB<n>", a title and a description, and each
    // setting adds its label followed by its spec. "#END" closes the list.
    std::vector<std::string> s = {"Some changes take effect the next time you start the game."};
    auto tab = [&](int n, const char* title, const char* description) {
        s.push_back("##");
        s.push_back("#TAB" + std::to_string(n));
        s.push_back(title);
        s.push_back(description);
    };
    auto item = [&](const char* label, const char* spec) {
        s.push_back(label);
        s.push_back(spec);
    };
    tab(0, "Sound and Music", "Volume and sound settings.");
    item("Play sound effects", "#CHECKBOX%Sound");
    item("Sound volume", "#SLIDER[0-255]%SoundVol");
    item("Play music", "#CHECKBOX%Music");
    item("Music volume", "#SLIDER[0-255]%MusicVol");
    item("Play footstep sounds", "#CHECKBOX%Footsteps");
    item("Play combat music", "#CHECKBOX%CombatMusic");
    item("Reverse the speakers", "#CHECKBOX%ReverseSpeakers$");
    tab(1, "Pop-up Help", "How help texts appear.");
    item("Use pop-up help", "#CHECKBOX%PopupHelpEnabled");
    item("Keep help until the mouse moves away", "#CHECKBOX%PopupHelpSticky");
    item("Help stays on screen", "#CHECKBOX%PopupHelpPersistant");
    item("Delay before help appears", "#SLIDER[100-5000]%PopupHelpPreDelay");
    item("Help text colour", "#COLOR%PopupHelpTextColor");
    item("Help text font", "#UNIFONT%PopupHelpTextFont");
    item("Use tooltips", "#CHECKBOX%UseToolTips");
    item("Tooltip colour", "#COLOR%ToolTipTextColor");
    tab(2, "Chat", "Chat window colours and font.");
    item("Chat font", "#UNIFONT%ChatFontNumber");
    item("Your text", "#COLOR%ChatColorSelfText");
    item("Other players' text", "#COLOR%ChatColorText");
    item("System messages", "#COLOR%ChatColorSystemMessage");
    tab(3, "Display", "Screen and drawing settings.");
    item("Game window size", "#RADIO[640x480|800x600]%GamePlayWindowSize");
    item("Full screen resolution", "#RADIO[640x480|800x600|1024x768]%FullScreenRes");
    item("Play in full screen", "#CHECKBOX%FullScreen");
    item("Skip frames when the game is slow", "#CHECKBOX%FrameSkipping");
    item("Coloured lighting", "#CHECKBOX%ColoredLighting");
    item("Darker nights", "#CHECKBOX%DarkNights");
    item("Use the cursor thread", "#CHECKBOX%MouseThread$");
    item("Draw tree canopies", "#CHECKBOX%TreeCanopies");
    // A radio whose stored value ("English", the default) is none of its choices.
    item("Language of the menus", "#RADIO[Deutsch|Espanol]%Language");
    // Tab 4 has a header only and no settings.
    tab(4, "Macros", "Keys that run commands.");
    tab(5, "Interface", "Windows and behaviour.");
    item("Offset new windows", "#CHECKBOX%OffsetGumps");
    item("Arrange minimized windows", "#CHECKBOX%AutoArrangeMinimized");
    item("Always run", "#CHECKBOX%AlwaysRun");
    item("Walk to clicked places", "#CHECKBOX%AllowPathfind");
    item("Hold Tab for war mode", "#CHECKBOX%HoldTabForCombat");
    item("Circle of transparency", "#CHECKBOX%UseCircleTrans");
    item("Circle radius", "#SLIDER[32-200]%CircleTransRadius");
    tab(6, "Speech", "Speech colours and overhead text.");
    item("Speech colour", "#HUE%%SpeechHue");
    item("Emote colour", "#HUE%%EmoteHue");
    item("Party message colour", "#HUE%%PartyMessageColor");
    item("Overhead text font", "#UNIFONT%BarkFontNumber");
    item("Overhead text time", "#SLIDER[25-400]%BarkTimeModifier");
    item("Scale overhead text time by length", "#CHECKBOX%ScaleBarkTimes");
    tab(7, "Reports", "What the game reports to you.");
    item("Report attribute changes", "#CHECKBOX%StatReport");
    item("Show names of arriving characters", "#CHECKBOX%ShowIncomingNames");
    item("Smallest skill change reported", "#SLIDER[1-100]%SkillReportDiff");
    item("Ask before attacking innocents", "#CHECKBOX%NotorietyQuery");
    tab(8, "Notoriety", "Highlight colours of characters.");
    item("Innocent", "#HUE%HighlightColorInnocent");
    item("Friend", "#HUE%HighlightColorFriend");
    item("Criminal", "#HUE%HighlightColorCriminal");
    item("Murderer", "#HUE%HighlightColorMurderer");
    item("Colours below are chosen by the server.", "#DUMMY");
    // Tab 9 is the last tab and, like tab 4, has no settings before "#END".
    tab(9, "Filters", "Speech filters.");
    s.push_back("#END");
    return s;
}

// The options section with two faults a reader must stop at: a slider whose range is empty
// ([5-5]) in tab 1, and a tab header "#TAB" without its digit in place of tab 8's.
std::vector<std::string> DamagedOptionsStrings() {
    std::vector<std::string> s = OptionsStrings();
    // at + 3 is the first setting after tab 1's title and description, so the empty slider goes in
    // ahead of "Use pop-up help". The insert leaves at unusable, which is why the second step
    // searches again.
    auto at = std::find(s.begin(), s.end(), "#TAB1");
    if (at != s.end()) s.insert(at + 3, {"Empty range", "#SLIDER[5-5]%PopupHelpPreDelay"});
    at = std::find(s.begin(), s.end(), "#TAB8");
    if (at != s.end()) *at = "#TAB";
    return s;
}

// Strings "<prefix> <i>." for i from 0, e.g. "Message 0."; snprintf cuts any text longer than the
// 96-byte buffer.
std::vector<std::string> Numbered(const char* prefix, int count) {
    std::vector<std::string> s;
    char buf[96];
    for (int i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, "%s %d.", prefix, i);
        s.push_back(buf);
    }
    return s;
}

// Localized messages 1000000-1000999; the first ones carry the argument grammar.
std::vector<std::string> Cliloc00(bool german) {
    // German gets 10 entries and English 1000; both are long enough for the six entries
    // overwritten below.
    std::vector<std::string> s = Numbered(german ? "Nachricht" : "Message", german ? 10 : 1000);
    s[0] = german ? "Willkommen in der Welt!" : "Welcome to the world!";
    s[1] = german ? "~1_NAME~ trifft ~2_TARGET~." : "~1_NAME~ hits ~2_TARGET~.";
    s[2] = german ? "Du siehst: ~1_ITEM~" : "You see: ~1_ITEM~";
    s[3] = german ? "~#1000000~ Viel Glück!" : "~#1000000~ Good luck!";
    // In the stored text this is a backslash followed by a tilde.
    s[4] = german ? "Das Wort \\~ bleibt." : "A tilde \\~ stays.";
    s[5] = german ? "Fünf" : "Five";
    return s;
}

}  // namespace

// Writes under the same name, "options.enu", as the intact section in WriteLanguage.
void WriteDamagedOptions(DataSet& set) {
    set.Add("options.enu", Section("options", DamagedOptionsStrings(), 1));
    set.Set("damaged_options", "slider [5-5] in tab 1, short #TAB for tab 8");
}

void WriteLanguage(DataSet& set) {
    set.Add("langcode.iff", LangCodes());
    set.Add("options.enu", Section("options", OptionsStrings(), 1));

    // Three lines, each with colour 0xF0E0C0 and font 1, at x 320 and y 200, 230 and 260, shown
    // over times (0, 89), (100, 189) and (200, 289).
    SectionExtras intro;
    std::vector<std::string> introText = {"A small world by the sea", "Walk its roads", "Enter the house"};
    for (int i = 0; i < 3; ++i) {
        intro.colours.push_back(0xF0E0C0);
        intro.fonts.push_back(1);
        intro.positions.push_back({320, 200 + 30 * i});
        intro.times.push_back({i * 100, i * 100 + 89});
    }
    set.Add("intro.enu", Section("intro", introText, 1, intro));

    const std::pair<const char*, int> helps[] = {{"gt_0000", 100}, {"gt_1010", 50}, {"gt_2000", 100},
                                                 {"gt_2310", 50}, {"gt_2400", 100}, {"gt_4000", 100},
                                                 {"gt_5000", 100}, {"gt_5400", 100}};
    for (const auto& h : helps) {
        // h.first + 3 skips "gt_", so "gt_1010" parses to 1010 and its 50 strings read "Help for
        // item 1010." through "Help for item 1059."
        int base = std::stoi(h.first + 3);
        std::vector<std::string> s;
        for (int i = 0; i < h.second; ++i) s.push_back("Help for item " + std::to_string(base + i) + ".");
        set.Add(std::string(h.first) + ".enu", Section(h.first, s, 1));
    }
    std::vector<std::string> tips;
    // Tooltips numbered 100000 to 100049.
    for (int i = 0; i < 50; ++i) tips.push_back("Tooltip " + std::to_string(100000 + i) + ".");
    set.Add("tooltips.enu", Section("tooltips", tips, 1));

    // Copies the first kSkillCount entries of kSkillNames, in order.
    std::vector<std::string> skills(kSkillNames, kSkillNames + kSkillCount);
    set.Add("skilname.enu", Section("skilname", skills, 1));

    // The chat section is keyed: string i answers to the key 100 + i.
    SectionExtras chat;
    std::vector<std::string> chatText = {"You have joined the conference.", "You have left the conference.",
                                         "~1_NAME~ has joined.", "~1_NAME~ has left."};
    // One key per string, 100 to 103; this section and the cliloc sections below use 16-bit
    // characters.
    for (size_t i = 0; i < chatText.size(); ++i) chat.keys.push_back({static_cast<uint32_t>(100 + i)});
    set.Add("chat.enu", Section("chat", chatText, 2, chat));

    // 100 numbered entries whose first three are replaced by real messages.
    std::vector<std::string> minusOne = Numbered("System message", 100);
    minusOne[0] = "You cannot reach that.";
    minusOne[1] = "That is too far away.";
    minusOne[2] = "You must wait to perform another action.";
    set.Add("cliloc-1.enu", Section("cliloc-1", minusOne, 2));
    set.Add("cliloc00.enu", Section("cliloc00", Cliloc00(false), 2));
    set.Add("cliloc00.deu", Section("cliloc00", Cliloc00(true), 2));
    set.Add("cliloc01.enu", Section("cliloc01", Numbered("Second thousand message", 20), 2));

    // Notes about the set only; these values go through Set, not into any file.
    set.Set("languages", "enu deu fra jpn (jpn has the id '?', read as 0)");
    set.Set("cliloc_ranges", "500000-500099 1000000-1000999 1001000-1001019 (deu: 1000000-1000009)");
    set.Set("cliloc_templates", "1000001 \"~1_NAME~ hits ~2_TARGET~.\"; 1000002 \"You see: ~1_ITEM~\"; "
                                "1000003 \"~#1000000~ Good luck!\"");
}

}  // namespace datagen
