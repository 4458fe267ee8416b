// Journal entries, the journal file and bark lifetimes.
#include "render/TextManager.h"

#include <algorithm>
#include <cstdio>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "render/FontManager.h"
#include "render/UnicodeFont.h"

namespace {

// The journal's only state. `fileFailed` stops further attempts to open the journal file until
// shutdown clears it. `nextSequence` keeps counting across shutdown.
struct TextState {
    std::deque<JournalEntry> entries;
    uint64_t nextSequence = 1;
    int wrapWidth = Journal::kDefaultWrapWidth;
    bool suppressed = false;
    TextManager::Listener listener = nullptr;
    FILE* file = nullptr;
    bool fileFailed = false;
};

// Allocated once and never freed, so the state is still usable while other static objects are
// being destroyed.
TextState& S() {
    static TextState* s = new TextState();
    return *s;
}

// Server text may carry control characters; none of them reaches the journal file.
bool Printable(char16_t c) { return c >= 32 && c != 127; }

// Opens the file lazily, on the first entry. "a+" creates the file or appends to it. A failed open
// is reported once and remembered. When saving is off, nothing is remembered, so turning saving on
// later still opens the file.
FILE* JournalFile() {
    TextState& s = S();
    if (s.file || s.fileFailed) return s.file;
    if (!Config::SaveJournal || Config::JournalSaveFile.empty()) return nullptr;
    s.file = std::fopen(Config::JournalSaveFile.c_str(), "a+");
    if (!s.file) {
        s.fileFailed = true;
        ZNReport::warning("TextManager: cannot open the journal file '%s'.\n", Config::JournalSaveFile.c_str());
    }
    return s.file;
}

// Writes each printable unit low byte first, then the fixed four-byte line end, so every entry
// takes one line of 16-bit text.
void WriteUnits(FILE* f, std::u16string_view text) {
    for (char16_t c : text) {
        if (!Printable(c)) continue;
        const unsigned char bytes[2] = {uint8_t(c), uint8_t(c >> 8)};
        std::fwrite(bytes, 1, 2, f);
    }
    const unsigned char end[4] = {10, 0, 13, 0};
    std::fwrite(end, 1, 4, f);
}

// The entry's height at the journal's wrap width: bitmap font 9 for 8-bit text, the Unicode
// measure for 16-bit text.
void Measure(JournalEntry& e) {
    e.height = e.unicode ? UnicodeCalcInfo(e.text16.data(), e.text16.size(), S().wrapWidth).height
                         : FontManager::CalcInfoWrap(Journal::kFont, e.text, S().wrapWidth, Journal::kIndent).height;
}

// The oldest entry is dropped before the new one gets its number, so numbers keep rising as the
// deque slides. For example, the 101st entry gets sequence 101 and pushes out sequence 1.
void Append(JournalEntry entry) {
    TextState& s = S();
    if (s.entries.size() >= Journal::kEntries) s.entries.pop_front();
    entry.sequence = s.nextSequence++;
    s.entries.push_back(std::move(entry));
    if (FILE* f = JournalFile()) {
        const JournalEntry& e = s.entries.back();
        if (e.unicode && Config::JournalSaveUnicode) {
            WriteUnits(f, e.text16);
        } else {
            // 8-bit text, or 16-bit text kept to its characters below 128.
            std::string line;
            if (e.unicode) {
                for (char16_t c : e.text16)
                    if (c < 128 && Printable(c)) line += char(c);
            } else {
                for (char c : e.text)
                    if (Printable(uint8_t(c))) line += c;
            }
            std::fprintf(f, "%s\n", line.c_str());
        }
        // Flushed after every entry, so each line reaches the file as soon as it is added.
        std::fflush(f);
    }
    // The listener runs only after the entry is stored and written, so it already sees it in
    // Entries().
    if (s.listener) s.listener();
}

}  // namespace

void TextManager::startup() { ZNReport::message("TextManager::startup: started.\n"); }

// Clearing `fileFailed` lets the next entry try to open the file again. The wrap width and
// sequence counter are kept.
void TextManager::shutdown() {
    TextState& s = S();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.fileFailed = false;
    s.entries.clear();
    s.suppressed = false;
    s.listener = nullptr;
}

void TextManager::AddJournalText(std::string_view text, uint16_t hue, uint32_t serial, int extra) {
    // A suppressed entry is neither stored nor written, and the listener is not called.
    if (S().suppressed) return;
    JournalEntry e;
    e.text = std::string(text);
    e.hue = hue;
    e.serial = serial;
    e.extra = extra;
    Measure(e);
    Append(std::move(e));
}

void TextManager::AddJournalText(std::u16string_view text, uint16_t hue, uint32_t serial, int extra) {
    if (S().suppressed) return;
    JournalEntry e;
    e.unicode = true;
    e.text16 = std::u16string(text);
    e.hue = hue;
    e.serial = serial;
    e.extra = extra;
    Measure(e);
    Append(std::move(e));
}

std::string JournalText(const JournalEntry& e) {
    return e.unicode ? ToUtf8(e.text16) : e.text;
}

const std::deque<JournalEntry>& TextManager::Entries() { return S().entries; }
void TextManager::SetWrapWidth(int width) {
    // Widths below 1 become 1. An unchanged width skips measuring the entries again.
    width = std::max(width, 1);
    if (width == S().wrapWidth) return;
    S().wrapWidth = width;
    // Entries measured at the old width would overlap or leave gaps in a window of the new one.
    for (JournalEntry& e : S().entries) Measure(e);
}
void TextManager::SetSuppressed(bool on) { S().suppressed = on; }
void TextManager::SetListener(Listener listener) { S().listener = listener; }

// Example: modifier 100, ScaleBarkTimes on, height 45 gives 3 lines, so 100 * 3 * 4000 / 100 =
// 12000 ms. A height of 10 still counts as one line, giving 4000 ms. The scaled product is
// computed in 64 bits.
int BarkLifetime(int height) {
    const int modifier = Config::BarkTimeModifier;
    if (!Config::ScaleBarkTimes) return modifier * 4000 / 100;
    const int lines = std::max(height / 15, 1);
    return int(int64_t(modifier) * lines * 4000 / 100);
}
