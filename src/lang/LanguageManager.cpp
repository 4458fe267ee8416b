// The language manager: code list, user language, section cache and localized messages.
#include "lang/LanguageManager.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <strings.h>
#include <vector>

#include "core/Config.h"
#include "core/FileManager.h"
#include "core/ZNReport.h"
#include "lang/Iff.h"
#include "lang/LanguageSection.h"

namespace {

// The codes image nests FORM DATA, FORM LANG and FORM WIN3, and each CODE chunk inside holds one
// language.
const IffTag TAG_DATA = IffMakeTag('D', 'A', 'T', 'A');
const IffTag TAG_LANG = IffMakeTag('L', 'A', 'N', 'G');
const IffTag TAG_WIN3 = IffMakeTag('W', 'I', 'N', '3');
const IffTag TAG_CODE = IffMakeTag('C', 'O', 'D', 'E');
// A CODE chunk larger than this many bytes is skipped whole. The same value caps the reads of the
// language and country names.
constexpr uint32_t kMaxCodeChunk = 1024;
// getLocalizedString replaces any message text of this many characters or more with an error text.
constexpr size_t kMaxLocalizedLength = 1024;
// formatLocalized stops copying template characters once its output reaches this length. A single
// substituted argument or message can still carry it past.
constexpr size_t kMaxFormatted = 65536;
// The configuration directive read by startup for a configured user language; only its first three
// characters are used.
constexpr int kUserLanguageDirective = 19;

// All manager state lives here. shutdown clears it and resets started, so startup can run again.
struct State {
    std::vector<LanguageCode> codes;  // the front is the most recently added
    std::string userCode;
    std::vector<std::unique_ptr<LanguageSection>> cache;  // most recently loaded first
    // Sections that no file answered, by MissKey: a message number of a section the install
    // lacks is asked for again and again, and each search costs a case-insensitive lookup of
    // every candidate name on every search path.
    std::set<std::string> missing;
    bool started = false;
};

// The state is allocated once and never deleted, so it stays usable from code that runs during
// static destruction.
State& S() {
    static State* state = new State();
    return *state;
}

// This built-in 'enu' entry is seeded by startup, so the list holds it even without langcode.iff.
// Its id 101 is also what getLanguageId returns for an unknown code.
LanguageCode DefaultCode() { return {{'e', 'n', 'u', 0}, 101, "English", "United States"}; }

// The match is exact and case-sensitive, and codes are stored lower case, so callers fold first.
// Loaded codes go to the front, so a code listed twice resolves to the entry added last, ahead of
// the built-in default.
const LanguageCode* FindCode(const std::string& code) {
    for (const LanguageCode& c : S().codes)
        if (code == c.code) return &c;
    return nullptr;
}

// Each byte becomes one UTF-16 unit of the same value, so ASCII and Latin-1 text come through
// unchanged but multi-byte UTF-8 is not decoded.
std::u16string Widen(const std::string& s) {
    std::u16string w;
    for (char c : s) w += char16_t(uint8_t(c));
    return w;
}

// A linear, case-insensitive search on all three names. It returns the first match, which is the
// most recently loaded because new sections go to the front.
LanguageSection* FindCached(const std::string& file, const std::string& language, const std::string& section) {
    for (auto& s : S().cache)
        if (strcasecmp(s->file().c_str(), file.c_str()) == 0 &&
            strcasecmp(s->language().c_str(), language.c_str()) == 0 &&
            strcasecmp(s->section().c_str(), section.c_str()) == 0)
            return s.get();
    return nullptr;
}

std::string ToLower(std::string s) {
    for (char& c : s) c = char(std::tolower(uint8_t(c)));
    return s;
}

// A failed load of a section for a language. The user language is part of the key, since
// the file search falls back to the user language's file.
std::string MissKey(const std::string& file, const std::string& language, const std::string& section) {
    // The NUL separators keep the names apart: file 'ab' with language 'c' gives a different key
    // from 'a' with 'bc'.
    return ToLower(file) + '\0' + ToLower(language) + '\0' + ToLower(section) + '\0' + S().userCode;
}

// Language and country of a locale name to the three-letter codes of the language list.
struct LocaleCode {
    const char* locale;  // "ll" or "ll_CC"
    const char* code;
};
// Matching does not depend on the order of entries. The full language_country pair is tried
// against every entry first, then the language alone.
const LocaleCode kLocales[] = {
    {"en_US", "enu"}, {"en_GB", "eng"}, {"en_AU", "ena"}, {"en_CA", "enc"}, {"en_NZ", "enz"}, {"en_IE", "eni"},
    {"en", "enu"},    {"de_CH", "des"}, {"de_AT", "dea"}, {"de", "deu"},    {"fr_CA", "frc"}, {"fr_BE", "frb"},
    {"fr_CH", "frs"}, {"fr", "fra"},    {"es_MX", "esm"}, {"es", "esp"},    {"it_CH", "its"}, {"it", "ita"},
    {"pt_BR", "ptb"}, {"pt", "ptg"},    {"nl_BE", "nlb"}, {"nl", "nld"},    {"sv", "sve"},    {"da", "dan"},
    {"nb", "nor"},    {"no", "nor"},    {"nn", "non"},    {"fi", "fin"},    {"pl", "plk"},    {"ru", "rus"},
    {"cs", "csy"},    {"hu", "hun"},    {"tr", "trk"},    {"el", "ell"},    {"ja", "jpn"},    {"ko", "kor"},
    {"zh_TW", "cht"}, {"zh_HK", "zhh"}, {"zh_SG", "zhi"}, {"zh", "chs"},
};

}  // namespace

bool IsLanguageCode(const std::string& code) {
    return code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string LocaleToLanguageCode(const char* locale) {
    // Null, empty, 'C' and 'POSIX' give no code, so the caller falls back to another source.
    if (!locale || !*locale) return {};
    std::string name = locale;
    // 'de_CH.UTF-8' becomes 'de_CH', with full name 'de_CH', which maps to 'des'. 'de_DE' finds no
    // full match and falls back to 'de', which gives 'deu'.
    name = name.substr(0, name.find_first_of(".@"));  // drop the codeset and modifier
    if (name == "C" || name == "POSIX") return {};
    std::string language = ToLower(name.substr(0, name.find('_')));
    std::string country = name.find('_') != std::string::npos ? name.substr(name.find('_') + 1) : "";
    for (char& c : country) c = char(std::toupper(uint8_t(c)));
    // Without a country, full is for example 'pt_', which matches no entry, so a bare locale
    // always goes to the language-only pass.
    std::string full = language + "_" + country;
    for (const LocaleCode& l : kLocales)
        if (full == l.locale) return l.code;
    for (const LocaleCode& l : kLocales)
        if (language == l.locale) return l.code;
    return {};
}

std::string LanguageManager::systemLanguageCode() {
    // The first variable that is set and non-empty decides. If its locale maps to no code, the
    // result is empty and the later variables are not tried.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && *value) return LocaleToLanguageCode(value);
    }
    return {};
}

// ---- language codes ---------------------------------------------------------------------

bool LanguageManager::loadLanguageCodes() {
    std::vector<uint8_t> image;
    // The path under the language folder is tried first, then the bare name. A result of zero or
    // less means nothing was read.
    int n = FileManager::load("language\\langcode.iff", image);
    if (n <= 0) n = FileManager::load("langcode.iff", image);
    if (n <= 0) {
        ZNReport::message("LanguageManager::loadLanguageCodes: file 'langcode.iff'. no bytes read.\n");
        return false;
    }
    // This trims the buffer to the count reported as read and never grows it.
    image.resize(std::min(image.size(), size_t(n)));
    ZNReport::message("LanguageManager::loadLanguageCodes: loaded %d bytes from file 'langcode.iff'.\n", n);
    return loadLanguageCodesImage(image.data(), image.size());
}

bool LanguageManager::loadLanguageCodesImage(const uint8_t* image, size_t size) {
    Iff iff(image, size);
    iff.setFileName("langcode.iff");
    // If any outer form is missing, the whole load fails and the code list stays unchanged.
    if (!iff.enterForm(TAG_DATA) || !iff.enterForm(TAG_LANG) || !iff.enterForm(TAG_WIN3)) return false;
    const char* fn = "LanguageManager::loadLanguageCodes:";
    while (!iff.atEndOfBlock()) {
        // A chunk within the size cap holds, in order: the code (up to 8 characters), a 32-bit id,
        // the language name and the country name.
        if (iff.isChunk(TAG_CODE) && iff.currentSize() <= kMaxCodeChunk) {
            iff.enterChunk(TAG_CODE);
            std::string code, language, country;
            iff.readString(code, 8);
            int32_t id = iff.readInt32();
            iff.readString(language, kMaxCodeChunk);
            iff.readString(country, kMaxCodeChunk);
            iff.exitChunk(TAG_CODE);
            // Folding makes 'ENU' and 'enu' the same code. Anything that is not exactly three
            // letters after folding is dropped.
            code = ToLower(code);
            if (!IsLanguageCode(code)) {
                iff.report("Ignoring CHUNK CODE whose code is not three letters.", fn, true);
                continue;
            }
            LanguageCode rec{};
            // This copies the three letters and the terminator into the 4-byte field.
            std::memcpy(rec.code, code.c_str(), 4);
            // Only the low byte of the id is kept, and a low byte equal to '?' is stored as 0. For
            // example, id 0x165 keeps 0x65, which is 101.
            rec.id = uint8_t(id) == '?' ? 0 : uint8_t(id);
            rec.languageName = language;
            rec.countryName = country;
            // Front insertion makes the entry read last win in FindCode lookups.
            S().codes.insert(S().codes.begin(), rec);
        } else if (iff.isChunk(TAG_CODE)) {
            iff.report("Ignoring Unusually large CHUNK CODE.", fn, true);
            iff.skipBlock();
        } else if (iff.isBlock()) {
            iff.report("Ignoring Unexpected FORM or CHUNK.", fn, true);
            iff.skipBlock();
        } else {
            iff.report("Very Strange Error. Maybe Premature EOF?", fn);
            break;
        }
    }
    // The result is true once the outer forms were entered, even if every chunk was skipped.
    iff.exitForm(TAG_WIN3);
    iff.exitForm(TAG_LANG);
    iff.exitForm(TAG_DATA);
    ZNReport::message("LanguageManager::loadLanguageCodes: loaded language codes.\n");
    return true;
}

bool LanguageManager::isSupported(const std::string& code) { return FindCode(code) != nullptr; }
int LanguageManager::languageCodeCount() { return int(S().codes.size()); }
const std::string& LanguageManager::getUserLanguageCodeString() { return S().userCode; }

bool LanguageManager::setUserLanguageCodeString(const std::string& code) {
    std::string folded = ToLower(code);
    // Validation runs after folding, so 'DEU' is stored as 'deu'. 'de' or 'deu1' leaves the
    // current user code unchanged.
    if (!IsLanguageCode(folded)) {
        ZNReport::warning("LanguageManager::setUserLanguageCodeString: '%.16s' is not a language code. ignored.\n",
                          code.c_str());
        return false;
    }
    S().userCode = folded;
    ZNReport::message("LanguageManager::setUserLanguageCodeString: userLanguageCodeString='%s'.\n", folded.c_str());
    return true;
}

void LanguageManager::setLanguageDefaults() {
    State& s = S();
    ZNReport::message("LanguageManager::setLanguageDefaults: start...\n");
    // Only an unset user code is filled: first from the system locale, then with 'enu' when the
    // locale gives no valid code.
    if (s.userCode.empty()) {
        std::string system = systemLanguageCode();
        if (system.empty() || !setUserLanguageCodeString(system)) setUserLanguageCodeString(getDefaultFileExtension());
    }
    // A well-formed code that is not in the list is replaced by 'enu'. After this call the user
    // code is either a listed code or 'enu'.
    if (!isSupported(s.userCode)) {
        ZNReport::message("LanguageManager::setLanguageDefaults: Your O.S. is currently running in a language not "
                          "supported by the Translation Server. Text may not be translated for you.\n");
        s.userCode = getDefaultFileExtension();
    }
    ZNReport::message("LanguageManager::setLanguageDefaults: stop...\n");
}

const char* LanguageManager::getLanguageName() {
    // The returned pointer points into a code list entry. A later change to the list, such as
    // another load or shutdown, can invalidate it.
    if (const LanguageCode* c = FindCode(S().userCode)) return c->languageName.c_str();
    if (const LanguageCode* c = FindCode(getDefaultFileExtension())) return c->languageName.c_str();
    ZNReport::message("LanguageManager::getLanguageName: cannot get language name. would be returning NULL.\n");
    return nullptr;
}

int LanguageManager::getLanguageId(const char* code) {
    // Null means the user language, and gives 0 when that language is not listed. A given code is
    // folded first, and an unknown one gives the default's 101.
    if (!code) {
        const LanguageCode* c = FindCode(S().userCode);
        return c ? c->id : 0;
    }
    if (const LanguageCode* c = FindCode(ToLower(code))) return c->id;
    return DefaultCode().id;
}

// ---- life cycle -------------------------------------------------------------------------

void LanguageManager::startup() {
    State& s = S();
    if (s.started) return;
    s.started = true;
    // Seeding 'enu' before the load keeps the default supported even when langcode.iff is absent
    // or damaged. Loaded entries go in front of it.
    s.codes.assign(1, DefaultCode());
    loadLanguageCodes();
    setLanguageDefaults();
    std::string configured;
    // A configured code overrides the one taken from the locale. setLanguageDefaults runs again so
    // that an unlisted configured code still falls back to 'enu'.
    if (getZNCfgDirective(kUserLanguageDirective, configured) && !configured.empty()) {
        if (setUserLanguageCodeString(configured.substr(0, 3))) setLanguageDefaults();
    }
    ZNReport::message("LanguageManager::findSupportedLanguages.\n");
    // Preloading comes last, once the user code is final, because sections are loaded for that
    // code.
    preLoad();
    ZNReport::message("LanguageManager::startup: user language set to '%s'.\n", s.userCode.c_str());
}

void LanguageManager::shutdown() {
    State& s = S();
    // Destroying the cache frees every section, so pointers returned by loadSection dangle
    // afterwards.
    s.cache.clear();
    s.missing.clear();
    s.codes.clear();
    s.userCode.clear();
    s.started = false;
}

void LanguageManager::preLoad() {
    ZNReport::message("LanguageManager::preLoad.\n");
    ZNReport::message("LanguageManager::preLoad: user language set to '%s'.\n", S().userCode.c_str());
    static const char* kSections[] = {"intro",   "gt_0000", "gt_1010",  "gt_2000", "gt_2310", "gt_2400",
                                      "gt_5000", "gt_5400", "skilname", "chat",    "options"};
    // Each file name doubles as its section name. A section that is not found is reported and
    // recorded as missing, so later requests skip the file search.
    for (const char* name : kSections) loadSection(name, S().userCode, name);
}

// ---- sections ---------------------------------------------------------------------------

LanguageSection* LanguageManager::loadSection(const std::string& file, const std::string& language,
                                              const std::string& section, bool force, bool report, bool exactOnly) {
    State& s = S();
    // The language becomes part of file names, so anything other than three lower-case letters is
    // refused. Unlike setUserLanguageCodeString, this does not fold case.
    if (!IsLanguageCode(language)) {
        ZNReport::warning("LanguageManager::loadSection: '%.16s' is not a language code.\n", language.c_str());
        return nullptr;
    }
    // Forcing drops both the cached section and any recorded miss for this exact key, so the files
    // are searched again.
    if (force) {
        ZNReport::message("LanguageManager::loadSection: forcing load of section '%s' from file '%s'\n",
                          section.c_str(), file.c_str());
        LanguageSection* stale = FindCached(file, language, section);
        s.cache.erase(std::remove_if(s.cache.begin(), s.cache.end(),
                                     [&](const std::unique_ptr<LanguageSection>& c) { return c.get() == stale; }),
                      s.cache.end());
        s.missing.erase(MissKey(file, language, section));
    }
    if (LanguageSection* hit = FindCached(file, language, section)) return hit;
    // Unless exactOnly is set, a section already cached for the user language or for 'enu' also
    // answers. getLocalizedString sets exactOnly on its second try so it does not get back the
    // user-language section that already lacked the string.
    if (!exactOnly) {
        if (LanguageSection* hit = FindCached(file, s.userCode, section)) return hit;
        if (LanguageSection* hit = FindCached(file, getDefaultFileExtension(), section)) return hit;
    }
    const std::string missKey = MissKey(file, language, section);
    // A recorded miss returns null without searching files. The miss key includes the user code,
    // so changing the user language makes the search run again.
    bool known = s.missing.count(missKey) != 0;
    auto fresh = known ? nullptr : std::make_unique<LanguageSection>();
    if (known || !fresh->load(file, language, section)) {
        if (!known) s.missing.insert(missKey);
        if (report) {
            // snprintf truncates long names to fit the 600-byte buffer.
            char text[600];
            std::snprintf(text, sizeof text, "no section <%s> found for language <%s> in file <%s>.\n",
                          section.c_str(), language.c_str(), file.c_str());
            ZNReport::message("LanguageManager::loadSection: %s\n", text);
        }
        return nullptr;
    }
    // The cache key is the name asked for, whichever language's file answered.
    LanguageSection* result = fresh.get();
    // The newest section goes first, to match FindCached's first-match rule. The cache owns the
    // section, and the returned pointer stays valid until a forced reload or shutdown removes it.
    s.cache.insert(s.cache.begin(), std::move(fresh));
    return result;
}

// ---- localized messages -----------------------------------------------------------------

std::string LanguageManager::clilocSection(int number) {
    // All numbers below one million share one section. For example, 1002345 gives (1002345 -
    // 1000000) / 1000 = 2, so the section is named 'cliloc02'; 1100000 gives 'cliloc100'.
    if (number < 1000000) return "cliloc-1";
    char name[32];
    std::snprintf(name, sizeof name, "cliloc%2.2d", (number - 1000000) / 1000);
    return name;
}

int LanguageManager::clilocIndex(int number) {
    // Below INT_MIN + 500000 the difference does not fit an int; any negative index means
    // the same (no such message), so it stops at INT_MIN.
    if (number < 1000000) return int(std::max<int64_t>(int64_t(number) - 500000, INT_MIN));
    // For example, 1002345 gives index 345 in cliloc02, 500123 gives index 123 in cliloc-1, and
    // 499999 gives -1.
    return (number - 1000000) % 1000;
}

std::u16string LanguageManager::getLocalizedString(int number) {
    std::string section = clilocSection(number);
    int index = clilocIndex(number);
    std::string num = std::to_string(number);
    // Every failure comes back as readable error text naming the number, never as an empty string.
    if (index < 0) return Widen("Error (TID): Line number less than zero : " + num);
    const std::u16string* text = nullptr;
    // The user-language section is searched quietly, with report off, so a missing section is not
    // logged for every message.
    if (LanguageSection* s = loadSection(section, S().userCode, section, false, false)) text = s->getStr(index, true);
    // A second, exact lookup in the default language is tried only when the user language is not
    // 'enu'.
    if (!text && S().userCode != getDefaultFileExtension()) {
        if (LanguageSection* s = loadSection(section, getDefaultFileExtension(), section, false, false, true))
            text = s->getStr(index, true);
    }
    if (!text) return Widen("Error (TID): Null string : " + num);
    // A text of 1024 characters or more is rejected rather than cut.
    if (text->size() >= kMaxLocalizedLength) return Widen("Error (TID): String too Long : " + num);
    return *text;
}

std::u16string LanguageManager::formatLocalized(const std::u16string& text, const std::u16string& arguments,
                                                int number) {
    // The arguments are split on TAB into a list that always has at least one entry: 'Bob\tred'
    // gives {'Bob', 'red'}, and an empty string gives {''}.
    std::vector<std::u16string> args(1);
    for (char16_t c : arguments) {
        if (c == u'\t') args.emplace_back();
        else args.back() += c;
    }
    // Any token error throws away the output built so far and returns only the error text.
    auto error = [&](const char* what, long long n) {
        return Widen(std::string(what) + std::to_string(n) + " : " + std::to_string(number));
    };
    std::u16string out;
    for (size_t i = 0; i < text.size() && out.size() < kMaxFormatted; ++i) {
        char16_t c = text[i];
        // A backslash before a tilde gives a literal tilde, and the backslash itself is dropped.
        if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u'~') {
            out += u'~';
            ++i;
            continue;
        }
        // A tilde with no later tilde is copied literally, like every other character.
        size_t close = c == u'~' ? text.find(u'~', i + 1) : std::u16string::npos;
        if (close == std::u16string::npos) {
            out += c;
            continue;
        }
        size_t p = i + 1;
        bool message = p < close && text[p] == u'#';
        if (message) ++p;
        long long n = 0;
        bool digits = false;
        for (; p < close && text[p] >= u'0' && text[p] <= u'9'; ++p) {
            digits = true;
            // Digits after n reaches 100000000 are ignored, so n cannot overflow; such a value is
            // out of range either way.
            if (n < 100000000) n = n * 10 + (text[p] - u'0');
        }
        if (!digits) n = 0;
        if (message) {
            // '~#1002345~' inserts message 1002345 without formatting it. The allowed range is
            // 500000 to 1999999.
            if (n < 500000 || n > 1999999) return error("Error (TID): Token Out of Range : ", n);
            out += getLocalizedString(int(n));
        } else {
            // With arguments 'Bob\tred', '~2_COLOR~' picks 'red'. Token 0, a token past the end of
            // the list, or any token when arguments is empty is an error. An empty argument gives
            // a null-token error.
            if (n < 1 || n > (long long)args.size() || arguments.empty())
                return error("Error (TID): Token Out of Range : ", n);
            if (args[size_t(n - 1)].empty()) return error("Error (TID): Null Token : ", n);
            out += args[size_t(n - 1)];
        }
        // The label after the digits, such as '_COLOR', is skipped, and the loop resumes after the
        // closing tilde.
        i = close;  // the label after the number, up to the closing tilde, is dropped
    }
    return out;
}

std::u16string LanguageManager::localizedMessage(int number, const std::u16string& arguments) {
    std::u16string text = getLocalizedString(number);
    // A message is formatted only when it has arguments, so tildes in an argument-free message
    // stay literal.
    if (!arguments.empty()) text = formatLocalized(text, arguments, number);
    // The cut to 1023 characters applies after substitution, which can make text longer than
    // getLocalizedString allows.
    if (text.size() > 1023) text.resize(1023);
    return text;
}

std::u16string LanguageManager::addAffix(const std::u16string& text, const std::string& affix, int affixType) {
    // The affix stops at its first NUL and is widened byte by byte.
    std::u16string a = Widen(affix.substr(0, affix.find('\0')));
    return (affixType == 1 || affixType == 3 || affixType == 5) ? a + text : text + a;
}
