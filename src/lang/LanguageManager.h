// LanguageManager: the supported language codes ("langcode.iff"), the user language (from
// the configuration or the system locale), the cache of loaded string sections with its
// fall-backs to the user and default languages, and the numbered localized messages with
// argument substitution.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class LanguageSection;

struct LanguageCode {
    char code[4];
    uint8_t id;
    std::string languageName;
    std::string countryName;
};

class LanguageManager {
public:
    static void startup();
    static void shutdown();

    static bool loadLanguageCodes();
    // Adds the codes of a "langcode.iff" image to the list.
    static bool loadLanguageCodesImage(const uint8_t* image, size_t size);
    static void setLanguageDefaults();
    // Takes a code only when it is three letters (folded to lower case); false otherwise.
    static bool setUserLanguageCodeString(const std::string& code);
    static const std::string& getUserLanguageCodeString();
    static const char* getDefaultFileExtension() { return "enu"; }
    static const char* getLanguageName();
    // For no code: the user language's id (0 when unknown); for an unknown code: 101.
    static int getLanguageId(const char* code);
    static bool isSupported(const std::string& code);
    static int languageCodeCount();

    static void preLoad();
    static LanguageSection* loadSection(const std::string& file, const std::string& language,
                                        const std::string& section, bool force = false, bool report = true,
                                        bool exactOnly = false);

    // The text of a localized message number; errors become text, never an empty result.
    static std::u16string getLocalizedString(int number);
    // Substitutes the TAB-separated arguments into the ~n~ and ~#n~ tokens of text.
    static std::u16string formatLocalized(const std::u16string& text, const std::u16string& arguments, int number);
    // The shown text of a localized message (0xC1, and 0xCC without its affix): the
    // message, formatted when there are arguments, cut to 1023 characters.
    static std::u16string localizedMessage(int number, const std::u16string& arguments);
    // 0xCC: affix types 1, 3, 5 put the affix in front, the others after the text.
    static std::u16string addAffix(const std::u16string& text, const std::string& affix, int affixType);

    // Section name and index of a message number.
    static std::string clilocSection(int number);
    static int clilocIndex(int number);

    // The user language from the system locale (LC_ALL, LC_MESSAGES, LANG), or empty.
    static std::string systemLanguageCode();
};

// Maps a POSIX locale name ("de_DE.UTF-8", "pt_BR", "C") to a three-letter language code;
// empty when the locale names no known language.
std::string LocaleToLanguageCode(const char* locale);
// True for exactly three lower-case ASCII letters, the only form used in file names.
bool IsLanguageCode(const std::string& code);
