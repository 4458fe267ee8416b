// Incoming speech and localized messages: packets written byte by byte from their layouts,
// the routing by message type (bark over the speaker, system bark, nothing), the journal
// line each shown message leaves, cleaning of names and texts, and bad packets.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "core/FileManager.h"
#include "lang/IffTestWriter.h"
#include "lang/LanguageManager.h"
#include "platform/InstanceLock.h"
#include "platform/Settings.h"
#include "render/GraphicManager.h"
#include "render/TextManager.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/IncomingText.h"
#include "world/WorldTestEnv.h"

using namespace worldtest;

namespace {

constexpr uint32_t kItem = 0x40000010;

uint32_t g_tick = 5000;

class IncomingTextTest : public WorldTest {
protected:
    // Order matters here: the speaker item must exist before any test sends speech, and the
    // settings must be in place through scope_ before FileManager::startup reads them.
    void SetUp() override {
        WorldTest::SetUp();
        SetScreenSize(640, 480);
        SetGamePlayWindowSize(640, 480);
        GumpHooks hooks;
        // Gump timing reads this fixed clock, so a bark's age never changes within a test.
        hooks.tickCount = [] { return g_tick; };
        CGumpManager::SetHooks(hooks);
        CGumpManager::startup();
        IncomingText::RegisterPackets();
        // Graphic 0x0EED placed one tile east of the player; the ASSERT stops every test early if
        // the speaker did not arrive.
        send(item(kItem, 0x0EED, kPlayerX + 1, kPlayerY));
        ASSERT_NE(find(kItem), nullptr);
        // An install with message 1000005 (index 5 of cliloc00) taking two arguments.
        char pattern[] = "/tmp/zn-incoming-XXXXXX";
        // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a writable array and
        // not a string literal.
        root_ = mkdtemp(pattern);
        settings_.values["ExePath"] = root_ + "/zn";
        settings_.values["InstCDPath"] = root_ + "/cd/";
        // scope_ stays alive until TearDown resets it, so every manager started after this line
        // sees these settings; ExePath points inside root_, where the language file is written
        // next.
        scope_.emplace(platform::Services{&clock_, &dialogs_, &settings_, &locks_});
        FileManager::startup();
        using namespace zntest;
        // Six strings, so "~1_A~ hits ~2_B~" sits at index 5; the 0xC1 and 0xCC tests ask for
        // message 1000005 and expect it filled as "<first argument> hits <second argument>".
        const Bytes cliloc = section(info(1, 6), {chunk("TEXT", text8({"a", "b", "c", "d", "e", "~1_A~ hits ~2_B~"}))});
        std::ofstream(root_ + "/cliloc00.enu", std::ios::binary)
            .write(reinterpret_cast<const char*>(cliloc.data()), std::streamsize(cliloc.size()));
    }
    // Language and file managers shut down before scope_ is reset, because they were started under
    // it; the ignore list is cleared so one test's ignored speaker cannot hide another test's
    // speech.
    void TearDown() override {
        LanguageManager::shutdown();
        FileManager::shutdown();
        scope_.reset();
        std::filesystem::remove_all(root_);
        CGumpManager::shutdown();
        TextManager::shutdown();
        IncomingText::ClearIgnored();
        WorldTest::TearDown();
    }

    // 0x1C: serial, graphic, type, hue, font, 30-byte name, 8-bit text.
    static Packet speech(uint32_t serial, int type, const std::string& name, const std::string& text,
                         bool terminated = true) {
        Packet p(0x1C);
        // Fixed values: graphic 0x0190, hue 0x0034, font 3; the name is written into a 30-byte
        // field.
        p.u32(serial).u16(0x0190).u8(uint8_t(type)).u16(0x0034).u16(3).text(name, 30);
        // Bytes go in raw, so the control characters in the cleaning test reach the parser
        // unchanged.
        for (char c : text) p.u8(uint8_t(c));
        // With terminated false, the end of the packet is the only bound on the text.
        if (terminated) p.u8(0);
        return p;
    }
    // 0xAE: serial, graphic, type, hue, font, "enu\0", 30-byte name, UTF-16BE text.
    static Packet unicodeSpeech(uint32_t serial, int type, const std::string& name, const std::u16string& text) {
        Packet p(0xAE);
        // The language field "enu" takes 4 bytes ahead of the 30-byte name; text units follow with
        // no terminator, so callers append one or leave it out.
        p.u32(serial).u16(0x0190).u8(uint8_t(type)).u16(0x0034).u16(3).text("enu", 4).text(name, 30);
        for (char16_t c : text) p.u16(c);
        return p;
    }

    std::string root_;
    platform::MemorySettings settings_;
    platform::MemoryInstanceLocks locks_;
    // Held in an optional so it can be built only after root_ is known, and destroyed before root_
    // is removed.
    std::optional<platform::ScopedServices> scope_;

    // Walks the gump list from CGumpManager::first and keeps only barks, in list order.
    static std::vector<const CBarkGump*> barks() {
        std::vector<const CBarkGump*> out;
        for (CGump* g = CGumpManager::first; g; g = g->next)
            if (g->IsBarkGump()) out.push_back(static_cast<const CBarkGump*>(g));
        return out;
    }
    static std::string lastLine() {
        const auto& e = TextManager::Entries();
        if (e.empty()) return "<none>";
        if (!e.back().unicode) return e.back().text;
        std::string s;
        for (char16_t c : e.back().text16) s += c < 128 ? char(c) : '?';
        return s;
    }
};

// One routing expectation: a message type, whether the speaker exists and whether it is ignored.
struct RouteCase {
    int type;
    bool speakerExists;
    bool ignored;
    IncomingText::Route route;
};

TEST_F(IncomingTextTest, EachTypeGoesOverTheSpeakerToTheSystemAreaOrNowhere) {
    using R = IncomingText::Route;
    // Types 1, 5, 10 and 14 show nothing even with a speaker. An unknown speaker, or an ignored
    // one, sends types 0, 3 and 6 to the system area.
    const RouteCase cases[] = {
        {0, true, false, R::Overhead}, {0, false, false, R::System}, {0, true, true, R::System},
        {1, true, false, R::Hidden},   {5, true, false, R::Hidden},  {10, true, false, R::Hidden},
        {14, false, false, R::Hidden}, {6, true, false, R::Overhead}, {6, false, false, R::System},
        {7, true, false, R::Overhead}, {3, false, false, R::System},  {9, true, false, R::Overhead},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " exists " << c.speakerExists << " ignored "
                                        << c.ignored);
        // Each case starts from no gumps, an empty journal and no ignored serials, so the counts
        // below belong to this case alone.
        CGumpManager::shutdown();
        CGumpManager::startup();
        TextManager::shutdown();
        IncomingText::ClearIgnored();
        if (c.ignored) IncomingText::SetIgnored(kItem, true);
        // 0x40000099 was never sent, so it stands for a speaker that does not exist.
        send(speech(c.speakerExists ? kItem : 0x40000099, c.type, "Rat", "squeak"));
        const auto shown = barks();
        if (c.route == R::Hidden) {
            EXPECT_TRUE(shown.empty());
            EXPECT_TRUE(TextManager::Entries().empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        ASSERT_EQ(TextManager::Entries().size(), 1u);
        if (c.route == R::Overhead) {
            // An overhead bark hangs on the speaker item, and its journal entry carries the
            // speaker's serial.
            EXPECT_EQ(shown[0]->object, find(kItem));
            EXPECT_EQ(TextManager::Entries().back().serial, kItem);
        } else {
            EXPECT_EQ(shown[0]->object, nullptr);
        }
        // Type 6 replaces the name with "You see: " in the journal line.
        EXPECT_EQ(lastLine(), c.type == 6 ? "You see: squeak" : "Rat: squeak");
        // Over the speaker the bark shows the text alone; in the system area with the name.
        EXPECT_EQ(shown[0]->text, c.route == R::Overhead ? "squeak" : lastLine());
    }
}

TEST_F(IncomingTextTest, SpeechWithoutTerminatorEndsAtThePacketEnd) {
    // The text ends at the last byte of the packet, with nothing after it.
    send(speech(kItem, 0, "Rat", "no end", false));
    EXPECT_EQ(lastLine(), "Rat: no end");
}

TEST_F(IncomingTextTest, UnicodeSpeechIsBigEndianAndAnOddByteIsDropped) {
    Packet p = unicodeSpeech(kItem, 0, "Ann", u"h\u00e9!");
    p.u8(0x41);  // half a unit: no terminator, odd count
    send(p);
    const auto& e = TextManager::Entries();
    ASSERT_EQ(e.size(), 1u);
    ASSERT_TRUE(e.back().unicode);
    EXPECT_EQ(e.back().text16, u"Ann: h\u00e9!");
    EXPECT_TRUE(logged("odd byte count"));
}

TEST_F(IncomingTextTest, UnicodeSpeechStopsAtItsTerminator) {
    Packet p = unicodeSpeech(kItem, 0, "Ann", u"hi");
    // Everything after the zero unit, here 'x', is ignored.
    p.u16(0).u16('x');
    send(p);
    EXPECT_EQ(lastLine(), "Ann: hi");
}

TEST_F(IncomingTextTest, ControlCharactersLeaveNamesAndTexts) {
    // 0x01, 0x1B, BEL, tab and 0x7F are all removed. The tab removal is why "b\tc" becomes "bc"
    // and not "b c".
    send(speech(kItem, 0, "B\x01o\x1b" "b", "a\x07" "b\tc\x7f" "d"));
    EXPECT_EQ(lastLine(), "Bob: abcd");
    // In the UTF-16 packet, 0x02 in the name and backspace and carriage return in the text are
    // stripped the same way.
    send(unicodeSpeech(kItem, 0, "\x02" "Zed", u"x\u0008y\u000dz"));
    EXPECT_EQ(lastLine(), "Zed: xyz");
}

TEST_F(IncomingTextTest, TextIsBoundedBeforeTheJournal) {
    // With an empty name the stored line must be exactly kMaxText long, so the 3000 characters are
    // cut down before the journal.
    send(speech(kItem, 0, "", std::string(3000, 'w')));
    ASSERT_EQ(TextManager::Entries().size(), 1u);
    EXPECT_EQ(TextManager::Entries().back().text.size(), IncomingText::kMaxText);
}

TEST_F(IncomingTextTest, ShortPacketsAreReportedAndShowNothing) {
    Packet shortSpeech(0x1C);
    // The name field is 20 bytes where the layout needs 30, so the packet ends inside its fixed
    // header.
    shortSpeech.u32(kItem).u16(0x0190).u8(0).u16(0).u16(3).text("Rat", 20);
    send(shortSpeech);
    EXPECT_TRUE(logged("IncomingText::Speech"));
    Packet affix(0xCC);
    // The affix field is 200 bytes where 0xCC needs 1024, so this packet is short too.
    affix.u32(kItem).u16(0).u8(0).u16(0).u16(3).u32(1000005).u8(1).text("Rat", 30).text("pre", 200);
    send(affix);
    EXPECT_TRUE(TextManager::Entries().empty());
    EXPECT_TRUE(barks().empty());
    EXPECT_TRUE(logged("IncomingText::LocalizedAffix"));
}

TEST_F(IncomingTextTest, LocalizedMessageIsFormattedWithLittleEndianArguments) {
    // 0xC1: serial, graphic, type, hue, font, number, 30-byte name, UTF-16LE arguments.
    Packet p(0xC1);
    p.u32(kItem).u16(0x0190).u8(0).u16(0x0034).u16(3).u32(1000005).text("Rat", 30);
    // Arguments are little-endian here, low byte first. Tab separates them, so "a\tb" fills ~1_A~
    // with "a" and ~2_B~ with "b", giving "Rat: a hits b".
    for (char16_t c : std::u16string(u"a\tb")) p.u8(uint8_t(c)).u8(uint8_t(c >> 8));
    p.u16(0);
    send(p);
    ASSERT_EQ(barks().size(), 1u);
    EXPECT_EQ(barks()[0]->object, find(kItem));
    EXPECT_EQ(lastLine(), "Rat: a hits b");
}

TEST_F(IncomingTextTest, AffixGoesBeforeOrAfterAndTypesTwoAndThreeAreSystemMessages) {
    struct Case {
        int affixType;
        bool front;
        bool system;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}, {4, false, false},
                 {5, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.affixType);
        CGumpManager::shutdown();
        CGumpManager::startup();
        TextManager::shutdown();
        // 0xCC: serial, graphic, type, hue, font, number, affix type, 30-byte name, 1024-byte
        // affix field, UTF-16BE arguments at 1073.
        Packet p(0xCC);
        p.u32(kItem).u16(0x0190).u8(0).u16(0x0034).u16(3).u32(1000005).u8(uint8_t(c.affixType)).text("Rat", 30);
        p.text("[AF]", 1024);
        // The fields after the id add up to 1070 bytes, so the Packet starts with 3 bytes ahead of
        // the serial, and the arguments begin at offset 1073.
        ASSERT_EQ(p.b.size(), 1073u);
        // Unlike 0xC1, the 0xCC arguments are written with u16.
        for (char16_t ch : std::u16string(u"x\ty")) p.u16(ch);
        p.u16(0);
        send(p);
        ASSERT_EQ(barks().size(), 1u);
        EXPECT_EQ(barks()[0]->object, c.system ? nullptr : find(kItem));
        const std::string text = c.front ? "[AF]x hits y" : "x hits y[AF]";
        // A system message has no "Rat: " prefix in the journal.
        EXPECT_EQ(lastLine(), c.system ? text : "Rat: " + text);
    }
}

TEST_F(IncomingTextTest, OlderBarksOfTheSameSpeakerMoveUp) {
    send(speech(kItem, 0, "Rat", "one"));
    ASSERT_EQ(barks().size(), 1u);
    const CBarkGump* first = barks()[0];
    const int firstY = first->y;
    send(speech(kItem, 0, "Rat", "two"));
    ASSERT_EQ(barks().size(), 2u);
    // The second bark from the same speaker pushes the first upward: a smaller y.
    EXPECT_LT(first->y, firstY);
}

TEST_F(IncomingTextTest, TheJournalFileGainsTheShownLine) {
    char pattern[] = "/tmp/zn-incoming-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    Config::SaveJournal = true;
    Config::JournalSaveFile = dir + "/journal.txt";
    // The trailing 0x01 is stripped, and the type 1 line below is hidden, so the file gains
    // exactly one line.
    send(speech(kItem, 0, "Rat", "squeak\x01"));
    send(speech(kItem, 1, "Rat", "hidden"));
    // The file is read only after TextManager::shutdown.
    TextManager::shutdown();
    std::ifstream in(dir + "/journal.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Rat: squeak\n");
    std::filesystem::remove_all(dir);
}

}  // namespace
