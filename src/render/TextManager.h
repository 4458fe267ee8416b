// The journal of received text (the last 100 speech and system messages, each measured once,
// optionally appended to a journal file) and the lifetime of the text shown over heads.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

struct JournalEntry {
    uint64_t sequence = 0;  // grows by one per entry; windows keep it to find their place again
    bool unicode = false;   // which of the two texts holds the entry
    std::string text;
    std::u16string text16;
    uint16_t hue = 0;
    int height = 0;  // measured when added, at the journal's wrap width
    uint32_t serial = 0;
    int extra = 0;
};

// The entry's text as UTF-8 (8-bit entries as they are).
std::string JournalText(const JournalEntry& entry);

namespace Journal {
inline constexpr size_t kEntries = 100;
inline constexpr int kFont = 9;
inline constexpr int kIndent = 2;
inline constexpr int kDefaultWrapWidth = 214;
}  // namespace Journal

class TextManager {
public:
    static void startup();
    // Closes the journal file and forgets every entry.
    static void shutdown();

    static void AddJournalText(std::string_view text, uint16_t hue, uint32_t serial, int extra);
    static void AddJournalText(std::u16string_view text, uint16_t hue, uint32_t serial, int extra);

    static const std::deque<JournalEntry>& Entries();
    // The wrap width entries are measured at (the journal window's text area); a new width
    // measures the held entries again.
    static void SetWrapWidth(int width);
    // While suppressed (the speech line's flag) nothing is added.
    static void SetSuppressed(bool on);
    // Called after every new entry (the open journal windows refresh themselves).
    using Listener = void (*)();
    static void SetListener(Listener listener);
};

// How long a text over a head stays, in milliseconds, for a text `height` pixels high: four
// seconds per 15 pixels (at least one line) scaled by BarkTimeModifier, or a flat four
// seconds scaled the same when ScaleBarkTimes is off.
int BarkLifetime(int height);
