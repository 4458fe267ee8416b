// Speech text: the speech request's two forms (UTF-16 text, or packed keyword ids and
// UTF-8 text), the conversions between UTF-8 and UTF-16, and quoting for the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shard {

// A decoded speech request (0xAD).
struct SpeechRequest {
    uint8_t mode = 0;          // the speech type, without the keyword bits
    bool keywordForm = false;  // the mode carried 0xC0: keyword ids, then UTF-8 text
    uint16_t hue = 0, font = 0;
    std::string language;      // up to three printable letters
    std::vector<uint16_t> keywords;
    std::string text;          // UTF-8
};

// Decodes a whole 0xAD request (id and length included). False, with what was wrong,
// when a field runs past the end or the keyword list does not fit.
bool DecodeSpeechRequest(const uint8_t* data, size_t size, SpeechRequest& out, std::string& error);

// UTF-16 units (big- or little-endian bytes) up to a zero unit or the last whole unit.
std::string Utf16ToUtf8(const uint8_t* data, size_t size, bool bigEndian);
// UTF-8 up to the first zero byte or the end; a bad sequence becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Bytes up to the first zero (all of them when none).
std::string_view UpToZero(const uint8_t* data, size_t size);
// A three-letter language code from a four-byte field; other bytes show as '?'.
std::string LanguageCode(const uint8_t* field);
// Text for a log line: quotes, backslashes and control bytes escaped.
std::string LogQuoted(std::string_view text);
// "[a,b,c]" in decimal.
std::string KeywordList(const std::vector<uint16_t>& ids);

// Whether a line asks the banker: the keyword id of "*bank*" or the word in the text.
constexpr uint16_t kBankKeyword = 0x0000;
bool AsksBanker(const SpeechRequest& s);

}  // namespace shard
