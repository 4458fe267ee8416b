// The answers of the client's small windows, decoded into the log: text entry replies
// (0xAC), book pages and headers (0x66, 0x93), the chosen hue (0x95) and profiles (0xB8);
// a profile request is answered with the profile, an update is kept for the next request.
#include "PacketWriter.h"
#include "Shard.h"
#include "ShardLog.h"
#include "Speech.h"

namespace shard {

namespace {
// Every profile answer carries kProfileText as its first UTF-16 text; kDefaultProfile is sent for
// a serial with no stored update.
constexpr const char* kProfileText = "Velmar Online";
constexpr const char* kDefaultProfile = "A traveller of Velmar.";
// A page whose line count is this value asks for the page instead of carrying lines.
constexpr uint16_t kPageRequest = 0xFFFF;

// Writes each UTF-16 code unit with Put16, then a zero unit as the terminator.
void PutUtf16(PacketWriter& w, const std::string& utf8) {
    for (char16_t c : Utf8ToUtf16(utf8)) w.Put16(static_cast<uint16_t>(c));
    w.Put16(0);
}
}  // namespace

// All five replies are accepted only in the world.
void Shard::RegisterDialogHandlers() {
    AddRoute(0xAC, &Shard::OnTextEntryReply, {Stage::InWorld});
    AddRoute(0xB8, &Shard::OnProfile, {Stage::InWorld});
    AddRoute(0x66, &Shard::OnBookPages, {Stage::InWorld});
    AddRoute(0x93, &Shard::OnBookHeader, {Stage::InWorld});
    AddRoute(0x95, &Shard::OnHueChosen, {Stage::InWorld});
}

bool Shard::OnTextEntryReply(Connection& c, PacketReader& r) {
    const uint32_t dialog = r.Get32();
    const uint16_t entry = r.Get16();
    const uint8_t ok = r.Get8();
    const uint16_t length = r.Get16();
    if (r.Failed()) return false;
    // A stated length larger than what remains is cut to what remains, and UpToZero stops at the
    // first zero. Example: length 10 with 4 bytes left reads 4; n = 0 passes a null pointer with
    // length 0.
    const size_t n = length < r.Remaining() ? length : r.Remaining();
    const std::string text(UpToZero(n ? r.GetBytes(n) : nullptr, n));
    log_.Line("conn %u: decoded 0xAC dialog=0x%08X entry=%u ok=%u text=%s", c.Id(), dialog, entry, ok,
              LogQuoted(text).c_str());
    return true;
}

// Mode 1 is an update; any other mode is a request. profiles_ belongs to the shard, so an update
// made on one connection is answered on every connection.
bool Shard::OnProfile(Connection& c, PacketReader& r) {
    const uint8_t mode = r.Get8();
    const uint32_t serial = r.Get32();
    if (r.Failed()) return false;
    if (mode == 1) {
        const uint16_t type = r.Get16();
        const uint16_t length = r.Get16();
        if (r.Failed()) return false;
        // The length counts UTF-16 units, so the byte count is twice it, cut to what remains.
        const size_t bytes = size_t(length) * 2 < r.Remaining() ? size_t(length) * 2 : r.Remaining();
        const std::string text = Utf16ToUtf8(bytes ? r.GetBytes(bytes) : nullptr, bytes, true);
        log_.Line("conn %u: decoded 0xB8 update serial=0x%08X type=%u text=%s", c.Id(), serial, type,
                  LogQuoted(text).c_str());
        profiles_[serial] = text;
        return true;
    }
    log_.Line("conn %u: decoded 0xB8 request serial=0x%08X", c.Id(), serial);
    const Character* ch = PlayedCharacter(c);
    std::string title = "Unknown";
    // The title is the played character's name only when the serial is that character's; otherwise
    // it is "Unknown".
    if (ch && ch->serial == serial) title = ch->name;
    const auto kept = profiles_.find(serial);
    const std::string profile = kept != profiles_.end() ? kept->second : kDefaultProfile;
    PacketWriter w(0xB8);
    w.Put32(serial);
    w.PutTerminated(title);
    PutUtf16(w, kProfileText);
    PutUtf16(w, profile);
    log_.Line("conn %u: the profile of 0x%08X answered: %s", c.Id(), serial, LogQuoted(profile).c_str());
    c.Send(w.Finish(), log_);
    return true;
}

bool Shard::OnBookPages(Connection& c, PacketReader& r) {
    const uint32_t book = r.Get32();
    const uint16_t count = r.Get16();
    if (r.Failed()) return false;
    // Each page gives a page number and a line count, then zero-terminated lines; a line without
    // its zero makes the read fail and the packet is rejected.
    for (unsigned i = 0; i < count; ++i) {
        const uint16_t page = r.Get16();
        const uint16_t lines = r.Get16();
        if (r.Failed()) return false;
        if (lines == kPageRequest) {
            log_.Line("conn %u: decoded 0x66 book=0x%08X page=%u request", c.Id(), book, page);
            continue;
        }
        std::string list = "[";
        for (unsigned j = 0; j < lines; ++j) {
            std::string line;
            for (;;) {
                const uint8_t b = r.Get8();
                if (r.Failed()) return false;
                if (b == 0) break;
                line += static_cast<char>(b);
            }
            list += (j ? "," : "") + LogQuoted(line);
        }
        list += "]";
        log_.Line("conn %u: decoded 0x66 book=0x%08X page=%u lines=%s", c.Id(), book, page, list.c_str());
    }
    return true;
}

bool Shard::OnBookHeader(Connection& c, PacketReader& r) {
    const uint32_t book = r.Get32();
    // Two bytes and a 16-bit field of the header are skipped without logging; then the 60-byte
    // title and the 30-byte author follow.
    r.Get8();
    r.Get8();
    r.Get16();
    const std::string title = r.GetText(60), author = r.GetText(30);
    if (r.Failed()) return false;
    log_.Line("conn %u: decoded 0x93 book=0x%08X title=%s author=%s", c.Id(), book, LogQuoted(title).c_str(),
              LogQuoted(author).c_str());
    return true;
}

bool Shard::OnHueChosen(Connection& c, PacketReader& r) {
    const uint32_t serial = r.Get32();
    const uint16_t value = r.Get16(), hue = r.Get16();
    if (r.Failed()) return false;
    // The chosen hue is only logged; nothing is sent back.
    log_.Line("conn %u: decoded 0x95 serial=0x%08X value=%u hue=%u", c.Id(), serial, value, hue);
    return true;
}

}  // namespace shard
