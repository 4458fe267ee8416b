// Builds IFF images for the localization tests, independently of the reader under test.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace zntest {

using Bytes = std::vector<uint8_t>;

// Writes a value big-endian, as IFF block sizes are stored.
inline void be32(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(uint8_t(v >> (8 * i)));
}
// Writes a value little-endian, as the payload integers of the language files are stored.
inline void le32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
inline void cstr(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}
// Writes each UTF-16 unit low byte first and ends with a two-byte zero. u"é" becomes E9 00 00 00.
inline void wstr(Bytes& b, const std::u16string& s) {
    for (char16_t c : s) b.push_back(uint8_t(c)), b.push_back(uint8_t(c >> 8));
    b.push_back(0), b.push_back(0);
}
// Writes the tag, the big-endian size of the unpadded data, the data, and a zero pad when the size
// is odd. Three data bytes give 4 + 4 + 3 + 1 = 12 bytes, while the size field still says 3.
inline Bytes chunk(const std::string& tag, const Bytes& data) {
    Bytes b(tag.begin(), tag.end());
    be32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1) b.push_back(0);
    return b;
}
// The FORM size counts the 4-byte type plus all contents. No pad is added here.
inline Bytes form(const std::string& type, std::initializer_list<Bytes> contents) {
    Bytes inner(type.begin(), type.end());
    for (const Bytes& c : contents) inner.insert(inner.end(), c.begin(), c.end());
    Bytes b = {'F', 'O', 'R', 'M'};
    be32(b, uint32_t(inner.size()));
    b.insert(b.end(), inner.begin(), inner.end());
    return b;
}
inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// Builds an INFO payload: "section", the character size, 7, "note", 9 and the string count. The
// tests vary only the character size and the count.
inline Bytes info(int charSize, int count) {
    Bytes b;
    cstr(b, "section");
    le32(b, uint32_t(charSize));
    le32(b, 7);
    cstr(b, "note");
    le32(b, 9);
    le32(b, uint32_t(count));
    return b;
}
inline Bytes text8(std::initializer_list<std::string> strings) {
    Bytes b;
    for (const auto& s : strings) cstr(b, s);
    return b;
}
// A section file: FORM DATA { FORM LANG { INFO, extra chunks... } }.
inline Bytes section(const Bytes& infoData, std::initializer_list<Bytes> chunks) {
    // The LANG form is assembled by hand in the same layout form() produces, inside an outer DATA
    // form.
    Bytes lang = concat({chunk("INFO", infoData)});
    for (const Bytes& c : chunks) lang.insert(lang.end(), c.begin(), c.end());
    Bytes inner = {'L', 'A', 'N', 'G'};
    inner.insert(inner.end(), lang.begin(), lang.end());
    Bytes langForm = {'F', 'O', 'R', 'M'};
    be32(langForm, uint32_t(inner.size()));
    langForm.insert(langForm.end(), inner.begin(), inner.end());
    return form("DATA", {langForm});
}
// Builds a CODE chunk: the code string, a little-endian id, then the name and country strings.
inline Bytes code(const std::string& c, uint32_t id, const std::string& name, const std::string& country) {
    Bytes b;
    cstr(b, c);
    le32(b, id);
    cstr(b, name);
    cstr(b, country);
    return chunk("CODE", b);
}

}  // namespace zntest
