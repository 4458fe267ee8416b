// Language sections and the language manager: section contents and tables, string-count
// errors, the language code list and user language, section fall-backs, message numbers,
// localized strings with their enu fall-back, and argument substitution.
#include <stdlib.h>

#include <climits>

#include "../core/CoreTestEnv.h"
#include "IffTestWriter.h"
#include "lang/LanguageManager.h"
#include "lang/LanguageSection.h"

namespace {

using namespace zntest;

// Stores the raw bytes as a file at the given path.
void put(const std::string& path, const Bytes& b) { writeFile(path, std::string(b.begin(), b.end())); }

// Widens each byte to a char16_t without UTF-8 decoding, so only ASCII text converts faithfully.
std::u16string U(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// LC_ALL is set to C so that the host locale does not choose the user language. TearDown shuts the
// language manager down before the core environment goes away.
class LanguageTest : public CoreEnv {
protected:
    void SetUp() override {
        CoreEnv::SetUp();
        setenv("LC_ALL", "C", 1);
    }
    void TearDown() override {
        LanguageManager::shutdown();
        unsetenv("LC_ALL");
        CoreEnv::TearDown();
    }
    // langcode.iff gets five entries: DEU with id 7, fra with id '?', a "../" code, an oversized
    // 1100-byte CODE chunk, and an unexpected ZZZZ chunk.
    void writeLanguageCodes() {
        Bytes huge(1100, 'x');
        Bytes win3 = form("WIN3", {code("DEU", 7, "German", "Germany"), code("fra", '?', "French", "France"),
                                   code("../", 3, "Bad", "Code"), chunk("CODE", huge), chunk("ZZZZ", {1})});
        put(hd + "language/langcode.iff", form("DATA", {form("LANG", {win3})}));
    }
    // Loads a section from memory under the given file name, language and section names.
    LanguageSection loadImage(const Bytes& image) {
        LanguageSection s;
        s.loadImage(image.data(), image.size(), "test.enu", "enu", "test");
        return s;
    }
};

// For string 1, the colour entries 0x10, 0x20 and 0x30 combine into 0x102030. The FONT entry i+1
// gives fonts()[2] = 3. The TIME pairs cover frames [0,9], [10,19] and [20,29], so frame 15 picks
// string 1. Frame 99 matches no pair and sets the index to -1. The XTRA chunk is skipped with a
// trace line.
TEST_F(LanguageTest, SectionStringsAndPerStringTables) {
    Bytes colr, font, time, tkey;
    for (int i = 0; i < 3; ++i) {
        le32(colr, 0x10 * i), le32(colr, 0x20), le32(colr, 0x30);
        le32(font, i + 1);
        le32(time, i * 10), le32(time, i * 10 + 9);
    }
    Bytes image = section(info(1, 3), {chunk("COLR", colr), chunk("TEXT", text8({"zero", "one", "two"})),
                                       chunk("FONT", font), chunk("TIME", time), chunk("XTRA", {1, 2, 3})});
    LanguageSection s = loadImage(image);
    ASSERT_TRUE(s.loaded());
    EXPECT_EQ(s.getStrCount(), 3);
    EXPECT_EQ(*s.getStr(1), u"one");
    EXPECT_EQ(s.colours()[1], 0x102030u);
    EXPECT_EQ(s.fonts()[2], 3);
    int index = 0;
    EXPECT_EQ(*s.getStrForFrame(15, &index), u"one");
    EXPECT_EQ(index, 1);
    EXPECT_EQ(s.getStrForFrame(99, &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(logged("Ignoring Unexpected FORM or CHUNK."));
    EXPECT_EQ(s.getStr(3), nullptr);
    EXPECT_TRUE(logged("Function:LanguageSection::getStr: given string number (3) out of range (0-2)\n"));
    dialogs.trace.clear();
    // A true second argument suppresses the out-of-range trace line.
    EXPECT_EQ(s.getStr(-1, true), nullptr);
    EXPECT_TRUE(dialogs.trace.empty()) << "quiet";
}

// The second TIME chunk covers [100,109] and [110,119]. Frame 5 fits only the first table, and
// that table is gone. Frame 115 falls in the second pair and picks "b".
TEST_F(LanguageTest, ASecondTimingTableReplacesTheFirst) {
    Bytes first, second;
    for (int i = 0; i < 2; ++i) {
        le32(first, i * 10), le32(first, i * 10 + 9);
        le32(second, 100 + i * 10), le32(second, 100 + i * 10 + 9);
    }
    LanguageSection s = loadImage(
        section(info(1, 2), {chunk("TEXT", text8({"a", "b"})), chunk("TIME", first), chunk("TIME", second)}));
    ASSERT_TRUE(s.loaded());
    int index = 0;
    // Frames past the strings' own entries must not reach past the string tables.
    EXPECT_EQ(s.getStrForFrame(5, &index), nullptr);
    EXPECT_EQ(*s.getStrForFrame(115, &index), u"b");
    EXPECT_EQ(index, 1);
}

// The key data reads as string 1 with 2 keys (500, 600), then string 0 with 1 key (600). Lookups
// then go by key, so 0 finds nothing. The duplicate key 600 resolves to the string listed first in
// string order. The bad table claims 1001 keys for string 0.
TEST_F(LanguageTest, SixteenBitStringsAndKeyTables) {
    Bytes text, tkey;
    wstr(text, u"\u00e9t\u00e9");
    wstr(text, u"hiver");
    le32(tkey, 1), le32(tkey, 2), le32(tkey, 500), le32(tkey, 600);
    le32(tkey, 0), le32(tkey, 1), le32(tkey, 600);
    LanguageSection s = loadImage(section(info(2, 2), {chunk("TEXT", text), chunk("TKEY", tkey)}));
    ASSERT_TRUE(s.loaded());
    EXPECT_EQ(*s.getStr(500), u"hiver");
    EXPECT_EQ(*s.getStr(600), u"\u00e9t\u00e9") << "the lists are searched in string order";
    EXPECT_EQ(s.getStr(0), nullptr);

    Bytes badKeys;
    le32(badKeys, 0), le32(badKeys, 1001);
    LanguageSection bad = loadImage(section(info(2, 2), {chunk("TEXT", text), chunk("TKEY", badKeys)}));
    EXPECT_EQ(bad.getStr(0), nullptr);
    EXPECT_TRUE(logged("Bad TKEY entry."));
}

// Loading continues when the string count and the data disagree, but stops on a bad character
// size, a count of zero or below, a count beyond the file, or a missing LANG form.
TEST_F(LanguageTest, StringCountErrors) {
    struct Case {
        Bytes image;
        bool loads;
        const char* message;
    } cases[] = {
        {section(info(1, 3), {chunk("TEXT", text8({"a", "b"}))}), true, "NOT ENOUGH DATA! Check string count."},
        {section(info(1, 1), {chunk("TEXT", text8({"a", "b"}))}), true, "TOO MUCH DATA! Check string count."},
        {section(info(3, 1), {}), false, "Illegal character size."},
        {section(info(1, 0), {}), false, "stringCount <= 0."},
        {section(info(1, 0x7FFFFFFF), {}), false, "stringCount larger than the file."},
        {section(info(1, 2), {chunk("TEXT", text8({"a", "b"})), chunk("FONT", {1, 0, 0, 0})}), true,
         "CHUNK FONT holds fewer entries than the string count."},
        {form("DATA", {}), false, "Cannot enter FORM 'LANG'"},
    };
    for (const auto& c : cases) {
        // The trace is cleared before each case so that the expected message must come from that
        // case.
        dialogs.trace.clear();
        LanguageSection s = loadImage(c.image);
        EXPECT_EQ(s.loaded(), c.loads) << c.message;
        EXPECT_TRUE(logged(c.message)) << c.message;
    }
}

// The huge and ZZZZ chunks are skipped. Code matching ignores case: "DEU" is accepted. "de" and
// "../" are refused. While the user language is enu, an unknown code and nullptr both give 101.
// After DEU is chosen, nullptr gives 7, so nullptr stands for the user language.
TEST_F(LanguageTest, LanguageCodesAndTheUserLanguage) {
    writeLanguageCodes();
    LanguageManager::startup();
    EXPECT_EQ(LanguageManager::languageCodeCount(), 3);
    EXPECT_TRUE(logged("Ignoring Unusually large CHUNK CODE."));
    EXPECT_TRUE(logged("Ignoring Unexpected FORM or CHUNK."));
    EXPECT_EQ(LanguageManager::getUserLanguageCodeString(), "enu");
    EXPECT_EQ(LanguageManager::getLanguageId("deu"), 7);
    EXPECT_EQ(LanguageManager::getLanguageId("fra"), 0) << "'?' as id means 0";
    EXPECT_EQ(LanguageManager::getLanguageId("xyz"), 101);
    EXPECT_EQ(LanguageManager::getLanguageId(nullptr), 101);
    EXPECT_FALSE(LanguageManager::setUserLanguageCodeString("../"));
    EXPECT_FALSE(LanguageManager::setUserLanguageCodeString("de"));
    ASSERT_TRUE(LanguageManager::setUserLanguageCodeString("DEU"));
    EXPECT_STREQ(LanguageManager::getLanguageName(), "German");
    EXPECT_EQ(LanguageManager::getLanguageId(nullptr), 7);
}

// The locale's language and country parts map to a three-letter code. C, empty and unknown locales
// give an empty string. With codes present and LC_ALL set to de_DE, startup picks deu.
TEST_F(LanguageTest, LocaleGivesTheUserLanguage) {
    struct Case {
        const char* locale;
        const char* code;
    } cases[] = {{"de_DE.UTF-8", "deu"}, {"en_GB.UTF-8", "eng"}, {"pt_BR", "ptb"}, {"fr_CA@euro", "frc"},
                 {"fr_LU", "fra"},       {"C", ""},              {"", ""},         {"xx_YY", ""}};
    for (const auto& c : cases) EXPECT_EQ(LocaleToLanguageCode(c.locale), c.code) << c.locale;

    writeLanguageCodes();
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    LanguageManager::startup();
    EXPECT_EQ(LanguageManager::getUserLanguageCodeString(), "deu");
}

// Without langcode.iff, only enu is known, whatever the locale asks for, and both problems are
// logged.
TEST_F(LanguageTest, WithoutLanguageCodesOnlyEnuIsKnown) {
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    LanguageManager::startup();
    EXPECT_TRUE(logged("LanguageManager::loadLanguageCodes: file 'langcode.iff'. no bytes read.\n"));
    EXPECT_TRUE(logged("Your O.S. is currently running in a language not supported by the Translation Server."));
    EXPECT_EQ(LanguageManager::getUserLanguageCodeString(), "enu");
    EXPECT_EQ(LanguageManager::languageCodeCount(), 1);
    EXPECT_STREQ(LanguageManager::getLanguageName(), "English");
}

// The enu file sits in the install folder and the deu file in language/. A plain lookup returns
// the section start-up already holds. The false, true, true flags force an exact load of the deu
// file, whose recorded name uses a backslash path.
TEST_F(LanguageTest, SectionsFallBackToTheUserAndDefaultLanguages) {
    writeLanguageCodes();
    put(hd + "gt_5000.enu", section(info(1, 1), {chunk("TEXT", text8({"english"}))}));
    put(hd + "language/gt_5000.deu", section(info(1, 1), {chunk("TEXT", text8({"deutsch"}))}));
    LanguageManager::startup();
    LanguageManager::setUserLanguageCodeString("deu");
    // Start-up preloaded the enu section, which a non-exact lookup would take.
    ASSERT_NE(LanguageManager::loadSection("gt_5000", "deu", "gt_5000"), nullptr);
    EXPECT_EQ(*LanguageManager::loadSection("gt_5000", "deu", "gt_5000")->getStr(0), u"english");
    LanguageSection* de = LanguageManager::loadSection("gt_5000", "deu", "gt_5000", false, true, true);
    ASSERT_NE(de, nullptr);
    EXPECT_EQ(*de->getStr(0), u"deutsch");
    EXPECT_EQ(de->fileName(), "language\\gt_5000.deu");
    // French has no file: the user language's cached section answers.
    EXPECT_EQ(LanguageManager::loadSection("gt_5000", "fra", "gt_5000"), de);
    // Exact lookups do not take another language from the cache; the file fall-back does.
    LanguageSection* fr = LanguageManager::loadSection("gt_5000", "fra", "gt_5000", false, true, true);
    ASSERT_NE(fr, nullptr);
    EXPECT_NE(fr, de);
    EXPECT_EQ(*fr->getStr(0), u"deutsch") << "no fra file: the user language's file";
    EXPECT_EQ(LanguageManager::loadSection("nothing", "enu", "nothing"), nullptr);
    EXPECT_TRUE(logged("no section <nothing> found for language <enu> in file <nothing>."));
    // A language code containing "../" yields no section.
    EXPECT_EQ(LanguageManager::loadSection("gt_5000", "../x", "gt_5000"), nullptr);
    // A true fourth argument reloads even a cached section and logs the forced load.
    LanguageSection* forced = LanguageManager::loadSection("gt_5000", "deu", "gt_5000", true);
    ASSERT_NE(forced, nullptr);
    EXPECT_TRUE(logged("forcing load of section 'gt_5000' from file 'gt_5000'"));
}

// Numbers from 1000000 up give section (n-1000000)/1000 and index n%1000, so 1042971 gives
// cliloc42 and 971. Lower numbers share cliloc-1 with index n-500000, so 999999 gives 499999.
TEST_F(LanguageTest, MessageNumbersNameTheirSectionAndIndex) {
    struct Case {
        int number;
        const char* section;
        int index;
    } cases[] = {{1000005, "cliloc00", 5}, {1042971, "cliloc42", 971}, {500000, "cliloc-1", 0},
                 {999999, "cliloc-1", 499999}, {1999999, "cliloc999", 999}};
    for (const auto& c : cases) {
        EXPECT_EQ(LanguageManager::clilocSection(c.number), c.section) << c.number;
        EXPECT_EQ(LanguageManager::clilocIndex(c.number), c.index) << c.number;
    }
}

// The deu section holds one string and enu holds three. 1000001 is found only in enu. 1000007 is
// in neither and gives the null-string error. 499999 maps to index -1 and gives the below-zero
// error.
TEST_F(LanguageTest, LocalizedStringsFallBackToEnu) {
    writeLanguageCodes();
    put(hd + "cliloc00.enu", section(info(1, 3), {chunk("TEXT", text8({"zero", "one", "~1_NAME~ hits ~2_DMG~"}))}));
    Bytes de;
    wstr(de, u"null");
    LanguageManager::startup();
    put(hd + "cliloc00.deu", section(info(2, 1), {chunk("TEXT", de)}));
    LanguageManager::setUserLanguageCodeString("deu");
    EXPECT_EQ(LanguageManager::getLocalizedString(1000000), u"null");
    EXPECT_EQ(LanguageManager::getLocalizedString(1000001), u"one") << "missing in deu: the enu string";
    EXPECT_EQ(LanguageManager::getLocalizedString(1000007), u"Error (TID): Null string : 1000007");
    EXPECT_EQ(LanguageManager::getLocalizedString(499999), u"Error (TID): Line number less than zero : 499999");
}

// A message number of a section the install lacks is searched for once per language: the
// later lookups neither look for files nor write to the report log.
TEST_F(LanguageTest, AMissingSectionIsSearchedForOncePerLanguage) {
    writeLanguageCodes();
    LanguageManager::startup();
    for (const char* user : {"enu", "deu"}) {
        SCOPED_TRACE(user);
        LanguageManager::setUserLanguageCodeString(user);
        dialogs.trace.clear();
        EXPECT_EQ(LanguageManager::getLocalizedString(1003005), u"Error (TID): Null string : 1003005");
        const size_t firstLookup = dialogs.trace.size();
        int searches = 0;
        for (auto& line : dialogs.trace)
            searches += line.find("FileManager::open: begin.") != std::string::npos &&
                        line.find("cliloc03.") != std::string::npos;
        // enu: cliloc03.enu in the install and its language folder, each name once; deu:
        // the deu and enu names for the deu section, then the exact enu section.
        EXPECT_EQ(searches, std::string(user) == "enu" ? 2 : 8);
        for (int n = 0; n < 100; ++n)
            EXPECT_EQ(LanguageManager::getLocalizedString(1003005 + n % 7), U("Error (TID): Null string : " + std::to_string(1003005 + n % 7)));
        EXPECT_EQ(dialogs.trace.size(), firstLookup) << "no further searches and no further report lines";
    }
    // A file that appears later is taken by a forced load.
    put(hd + "cliloc03.enu", section(info(1, 6), {chunk("TEXT", text8({"a", "b", "c", "d", "e", "five"}))}));
    ASSERT_NE(LanguageManager::loadSection("cliloc03", "deu", "cliloc03", true), nullptr);
    EXPECT_EQ(LanguageManager::getLocalizedString(1003005), u"five");
}

// For these numbers the index is n-500000: INT_MIN+500000 gives INT_MIN, and 0 gives -500000. For
// INT_MAX, (2147483647-1000000) % 1000 = 647 and the section is 2146483647/1000 = 2146483.
TEST_F(LanguageTest, MessageNumbersNearTheLowestIntHaveNoIndex) {
    LanguageManager::startup();
    for (int number : {INT_MIN, INT_MIN + 1, INT_MIN + 499999, INT_MIN + 500000, -1, 0}) {
        SCOPED_TRACE(number);
        EXPECT_LT(LanguageManager::clilocIndex(number), 0);
        EXPECT_EQ(LanguageManager::clilocSection(number), "cliloc-1");
        EXPECT_EQ(LanguageManager::getLocalizedString(number),
                  U("Error (TID): Line number less than zero : " + std::to_string(number)));
    }
    EXPECT_EQ(LanguageManager::clilocIndex(INT_MIN + 500000), INT_MIN);
    EXPECT_EQ(LanguageManager::clilocIndex(0), -500000);
    EXPECT_EQ(LanguageManager::clilocIndex(INT_MAX), (INT_MAX - 1000000) % 1000);
    EXPECT_EQ(LanguageManager::clilocSection(INT_MAX), "cliloc2146483");
}

// Arguments are tab-separated, and ~N_...~ takes argument N. A missing argument gives "Token Out
// of Range", and an empty one gives "Null Token", each followed by the message number passed in.
// ~#N~ inserts localized string N. "\~" yields a literal tilde, and an unmatched tilde is kept.
TEST_F(LanguageTest, ArgumentsAreSubstitutedIntoTheTokens) {
    put(hd + "cliloc00.enu", section(info(1, 2), {chunk("TEXT", text8({"zero", "sword"}))}));
    LanguageManager::startup();
    struct Case {
        const char* text;
        const char* args;
        const char* expected;
    } cases[] = {
        {"~1_NAME~ hits ~2_DMG~", "Bob\t12", "Bob hits 12"},
        {"~1_NAME~ hits ~2_DMG~", "Bob", "Error (TID): Token Out of Range : 2 : 1000042"},
        {"~1~ and ~2~", "\tx", "Error (TID): Null Token : 1 : 1000042"},
        {"a ~#1000001~ b", "z", "a sword b"},
        {"~#400~", "z", "Error (TID): Token Out of Range : 400 : 1000042"},
        {"100\\~ sure ~1~", "yes", "100~ sure yes"},
        {"no tokens ~ here", "x", "no tokens ~ here"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LanguageManager::formatLocalized(U(c.text), U(c.args), 1000042), U(c.expected)) << c.text;
    EXPECT_EQ(LanguageManager::localizedMessage(1000001, u""), u"sword");
    // Mode 0 appends the affix and mode 1 prefixes it.
    EXPECT_EQ(LanguageManager::addAffix(u"sword", " of doom", 0), u"sword of doom");
    EXPECT_EQ(LanguageManager::addAffix(u"sword", "a ", 1), u"a sword");
}

}  // namespace
