// Layouts of the client's requests.
#include "net/ClientRequests.h"

#include "core/ZNReport.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "net/PacketManager.h"
#include "net/PacketWriter.h"

namespace ClientRequests {

namespace {

// Every request in this file ends here, so each one goes to whatever ConnectionList::mainSocket is
// at the moment of sending, and its bool is Send's result unchanged.
bool send(CPacketWriter& w) { return PacketManager::Send(ConnectionList::mainSocket, w); }

// Shared by the requests that carry nothing but one 4-byte serial after their id, such as Attack,
// Use and Look.
bool serialOnly(uint8_t id, uint32_t serial) {
    CPacketWriter w(id);
    w.Put32(serial);
    return send(w);
}

// The byte length that a 1-byte length field of the board post carries: the text, its
// terminating zero, cut so that both fit.
void putShortText(CPacketWriter& w, std::string_view text) {
    // Example: a 300-byte subject is cut to 254 bytes, so the length byte is 255 and PutString
    // writes the 254 bytes plus the zero. An empty text gives a length of 1, which is the zero
    // alone.
    if (text.size() > 254) text = text.substr(0, 254);
    w.Put8(uint8_t(text.size() + 1));
    w.PutString(text);
}

// Starts a 0xBF general-information request with its 16-bit sub-command. Callers append that
// sub-command's fields and then send. The writer is returned by value, so each request gets its
// own.
CPacketWriter general(uint16_t sub) {
    CPacketWriter w(0xBF);
    w.Put16(sub);
    return w;
}

// Party requests are sub-command 6 of 0xBF, followed by one action byte. For example, party(3)
// yields 0xBF, sub-command 6 and action 3, and PartyTell then appends the member and the text.
CPacketWriter party(uint8_t action) {
    CPacketWriter w = general(6);
    w.Put8(action);
    return w;
}

// PutText16 is given text.size(), the number of 16-bit units. The explicit 16-bit zero is the
// terminator, so an empty view writes only that zero.
void putUnicodeWithZero(CPacketWriter& w, std::u16string_view text) {
    w.PutText16(text.data(), text.size());
    w.Put16(0);
}

}  // namespace

bool Walk(uint8_t direction, uint8_t sequence, uint32_t key) {
    // Sent several times a second while the player walks: the writer is kept, so that a
    // step allocates nothing once it has been used.
    static CPacketWriter w;
    // Begin must come first, because the static writer still holds the previous step's bytes.
    w.Begin(0x02);
    w.Put8(direction);
    w.Put8(sequence);
    w.Put32(key);
    return send(w);
}

bool MoveResync() {
    CPacketWriter w(0x22);
    w.Put8(0);
    w.Put8(0);
    return send(w);
}

bool Attack(uint32_t mobile) { return serialOnly(0x05, mobile); }
bool Use(uint32_t object) { return serialOnly(0x06, object); }

bool PickUp(uint32_t item, uint16_t amount) {
    CPacketWriter w(0x07);
    w.Put32(item);
    w.Put16(amount);
    return send(w);
}

// z is signed, and the cast keeps its two's-complement byte, so z = -5 goes out as 0xFB.
bool Drop(uint32_t item, uint16_t x, uint16_t y, int8_t z, uint32_t container) {
    CPacketWriter w(0x08);
    w.Put32(item);
    w.Put16(x);
    w.Put16(y);
    w.Put8(uint8_t(z));
    w.Put32(container);
    return send(w);
}

bool Look(uint32_t object) { return serialOnly(0x09, object); }

bool TargetResponse(uint8_t type, uint32_t cursorId, uint8_t flags, uint32_t serial, uint16_t x, uint16_t y,
                    int16_t z, uint16_t graphic) {
    CPacketWriter w(0x6C);
    w.Put8(type);
    w.Put32(cursorId);
    w.Put8(flags);
    w.Put32(serial);
    w.Put16(x);
    w.Put16(y);
    // The same cast widened to 16 bits, so z = -1 is sent as 0xFFFF.
    w.Put16(uint16_t(z));
    w.Put16(graphic);
    return send(w);
}

bool Equip(uint32_t item, uint8_t layer, uint32_t mobile) {
    CPacketWriter w(0x13);
    w.Put32(item);
    w.Put8(layer);
    w.Put32(mobile);
    return send(w);
}

bool ResurrectionChoice(uint8_t choice) {
    CPacketWriter w(0x2C);
    w.Put8(choice);
    return send(w);
}

bool StatusRequest(uint8_t kind, uint32_t serial) {
    CPacketWriter w(0x34);
    // A fixed four-byte value precedes the kind, so only the kind and the serial vary between
    // calls.
    w.Put32(0xEDEDEDED);
    w.Put8(kind);
    w.Put32(serial);
    return send(w);
}

bool MapPinEdit(uint32_t map, uint8_t action, uint8_t pin, uint16_t x, uint16_t y) {
    CPacketWriter w(0x56);
    w.Put32(map);
    w.Put8(action);
    w.Put8(pin);
    w.Put16(x);
    w.Put16(y);
    return send(w);
}

bool WarMode(uint8_t war, const uint8_t lastBytes[3]) {
    CPacketWriter w(0x72);
    w.Put8(war);
    // The three bytes are copied exactly as the caller holds them. Only the war byte is chosen
    // here.
    w.PutBytes(lastBytes, 3);
    return send(w);
}

bool KeepAlive() {
    CPacketWriter w(0x73);
    w.Put8(0);
    return send(w);
}

bool Rename(uint32_t mobile, std::string_view name) {
    CPacketWriter w(0x75);
    w.Put32(mobile);
    // The name goes in through PutText with a width argument of 30, unlike the zero-terminated
    // PutString used by the variable-length requests.
    w.PutText(name, 30);
    return send(w);
}

bool MenuChoice(uint32_t menu, uint16_t menuId, uint16_t entry, uint16_t graphic, uint16_t hue) {
    CPacketWriter w(0x7D);
    w.Put32(menu);
    w.Put16(menuId);
    w.Put16(entry);
    w.Put16(graphic);
    w.Put16(hue);
    return send(w);
}

bool BookHeader(uint32_t book, std::string_view title, std::string_view author) {
    CPacketWriter w(0x93);
    w.Put32(book);
    // Between the book serial and the title, the header carries two zero bytes and a zero 16-bit
    // value.
    w.Put8(0);
    w.Put8(0);
    w.Put16(0);
    w.PutText(title, 60);
    w.PutText(author, 30);
    return send(w);
}

bool HueChosen(uint32_t serial, uint16_t value, uint16_t hue) {
    CPacketWriter w(0x95);
    w.Put32(serial);
    w.Put16(value);
    w.Put16(hue);
    return send(w);
}

bool HelpRequest() {
    CPacketWriter w(0x9B);
    w.Put8(0);
    // The body is one zero byte followed by 256 zero bytes, so nothing from the caller goes into
    // this request.
    w.PutZeros(256);
    return send(w);
}

bool HelpTextRequest(uint32_t serial, const char language[3]) {
    CPacketWriter w(0xB6);
    w.Put32(serial);
    w.Put8(0);
    // The caller's array must hold at least 3 bytes. Exactly 3 are copied, and no terminator is
    // added.
    w.PutBytes(language, 3);
    return send(w);
}

bool TextCommand(uint8_t type, std::string_view text) {
    CPacketWriter w(0x12);
    w.Put8(type);
    w.PutString(text);
    return send(w);
}

bool SkillLock(uint16_t skill, uint8_t state) {
    CPacketWriter w(0x3A);
    w.Put16(skill);
    w.Put8(state);
    return send(w);
}

bool BuyItems(uint32_t vendor, const std::vector<BoughtItem>& items) {
    CPacketWriter w(0x3B);
    w.Put32(vendor);
    w.Put8(2);
    // No item count is written: the items follow one after another, 7 bytes each (kept, serial,
    // amount).
    for (const BoughtItem& i : items) {
        w.Put8(i.kept);
        w.Put32(i.serial);
        w.Put16(i.amount);
    }
    return send(w);
}

bool SellItems(uint32_t vendor, const std::vector<SoldItem>& items) {
    // The count field is 16 bits wide, so a list of 70000 items returns false and nothing is sent.
    // An empty list sends a count of 0.
    if (items.size() > 0xFFFF) return false;
    CPacketWriter w(0x9F);
    w.Put32(vendor);
    w.Put16(uint16_t(items.size()));
    for (const SoldItem& i : items) {
        w.Put32(i.serial);
        w.Put16(i.amount);
    }
    return send(w);
}

bool BookPageRequest(uint32_t book, uint16_t page) {
    CPacketWriter w(0x66);
    w.Put32(book);
    // Both page requests share the layout book, 1, page and then a 16-bit value. BookPageRequest
    // puts 0xFFFF in that last field, where BookPageText puts the line count.
    w.Put16(1);
    w.Put16(page);
    w.Put16(0xFFFF);
    return send(w);
}

bool BookPageText(uint32_t book, uint16_t page, const std::vector<std::string>& lines) {
    // The line count goes into a 16-bit field, so more than 65535 lines are refused before
    // anything is built.
    if (lines.size() > 0xFFFF) return false;
    CPacketWriter w(0x66);
    w.Put32(book);
    w.Put16(1);
    w.Put16(page);
    w.Put16(uint16_t(lines.size()));
    // Each line is written with its own terminating zero, one after another.
    for (const std::string& line : lines) w.PutString(line);
    return send(w);
}

bool SecureTrade(uint8_t action, uint32_t container, uint32_t value) {
    CPacketWriter w(0x6F);
    w.Put8(action);
    w.Put32(container);
    w.Put32(value);
    // The request ends with a zero 32-bit field and a zero byte, whatever the action.
    w.Put32(0);
    w.Put8(0);
    return send(w);
}

bool BoardAction(uint8_t action, uint32_t board, uint32_t message) {
    CPacketWriter w(0x71);
    w.Put8(action);
    w.Put32(board);
    w.Put32(message);
    return send(w);
}

bool BoardPost(uint32_t board, uint32_t replyTo, std::string_view subject, const std::vector<std::string>& lines) {
    // Too many lines are not refused here: a warning is logged and only the first 255 are sent,
    // whereas SellItems returns false instead.
    if (lines.size() > 255) {
        ZNReport::warning("ClientRequests::BoardPost: %zu lines, at most 255 are sent.\n", lines.size());
    }
    CPacketWriter w(0x71);
    w.Put8(5);
    w.Put32(board);
    w.Put32(replyTo);
    putShortText(w, subject);
    size_t count = lines.size() < 255 ? lines.size() : 255;
    w.Put8(uint8_t(count));
    for (size_t i = 0; i < count; ++i) putShortText(w, lines[i]);
    return send(w);
}

bool NameRequest(uint32_t mobile) {
    CPacketWriter w(0x98);
    w.Put32(mobile);
    return send(w);
}

bool PromptReply(uint32_t serial, uint32_t promptId, uint32_t type, std::string_view text) {
    CPacketWriter w(0x9A);
    w.Put32(serial);
    w.Put32(promptId);
    w.Put32(type);
    w.PutString(text);
    return send(w);
}

bool TextEntryReply(uint32_t dialog, uint16_t entry, bool ok, std::string_view text) {
    // The 16-bit length field holds the size plus its terminator. So 0xFFFE bytes give a length of
    // 0xFFFF, while 0xFFFF bytes would wrap to 0 and are refused.
    if (text.size() >= 0xFFFF) return false;
    CPacketWriter w(0xAC);
    w.Put32(dialog);
    w.Put16(entry);
    w.Put8(ok ? 1 : 0);
    w.Put16(uint16_t(text.size() + 1));
    w.PutString(text);
    return send(w);
}

bool ProfileRequest(uint32_t serial) {
    CPacketWriter w(0xB8);
    // The leading byte is 0 here and 1 in ProfileUpdate, and the serial follows it in both.
    w.Put8(0);
    w.Put32(serial);
    return send(w);
}

bool ProfileUpdate(uint32_t serial, std::u16string_view text) {
    // The bound takes 12 bytes off kMaxLength for the fixed part and divides the rest by 2 bytes
    // per UTF-16 unit, so the whole text fits in one request.
    if (text.size() > (CPacketWriter::kMaxLength - 12) / 2) return false;
    CPacketWriter w(0xB8);
    w.Put8(1);
    w.Put32(serial);
    w.Put16(1);
    // The length field counts 16-bit units, not bytes, and no terminator follows the text.
    w.Put16(uint16_t(text.size()));
    w.PutText16(text.data(), text.size());
    return send(w);
}

bool Speech(uint8_t mode, uint16_t hue, uint16_t font, const char language[4], std::u16string_view text) {
    CPacketWriter w(0xAD);
    w.Put8(mode);
    w.Put16(hue);
    w.Put16(font);
    w.PutBytes(language, 4);
    w.PutText16(text.data(), text.size());
    // This 16-bit zero is the terminator of the UTF-16 text.
    w.Put16(0);
    return send(w);
}

bool KeywordSpeech(uint8_t mode, uint16_t hue, uint16_t font, const char language[4],
                   const std::vector<uint16_t>& ids, std::string_view utf8) {
    std::vector<uint16_t> values;
    // values[0] is reserved for the count and filled in once the ids are known. Ids above 0xFFF
    // are skipped. The size check stops at 0x1000 entries, so the count is at most 0xFFF and fits
    // 12 bits. Example: ids {0x010, 0x1234, 0x020} give values {2, 0x010, 0x020}.
    values.push_back(0);
    for (uint16_t id : ids)
        if (id <= 0xFFF && values.size() <= 0xFFF) values.push_back(id);
    values[0] = uint16_t(values.size() - 1);
    CPacketWriter w(0xAD);
    // Setting the two top bits of the mode byte selects the keyword layout.
    w.Put8(uint8_t(mode | 0xC0));
    w.Put16(hue);
    w.Put16(font);
    w.PutBytes(language, 4);
    // Two 12-bit values fill three bytes; an odd last value ends with a zero nibble.
    for (size_t i = 0; i < values.size(); i += 2) {
        uint16_t a = values[i];
        if (i + 1 < values.size()) {
            uint16_t b = values[i + 1];
            // Example: a = 0x002 and b = 0x010 give the bytes 0x00, 0x20, 0x10.
            w.Put8(uint8_t(a >> 4));
            w.Put8(uint8_t((a & 0xF) << 4 | b >> 8));
            w.Put8(uint8_t(b));
        } else {
            // Example: a lone last value 0x020 gives 0x02, then 0x00.
            w.Put8(uint8_t(a >> 4));
            w.Put8(uint8_t((a & 0xF) << 4));
        }
    }
    // The UTF-8 text and its zero follow directly after the packed values.
    w.PutString(utf8);
    return send(w);
}

bool UnicodePromptReply(uint32_t serial, uint32_t promptId, uint32_t type, const uint8_t language[4],
                        std::u16string_view text) {
    CPacketWriter w(0xC2);
    w.Put32(serial);
    w.Put32(promptId);
    w.Put32(type);
    w.PutBytes(language, 4);
    // Unlike Speech, no 16-bit zero is appended after the text.
    w.PutText16(text.data(), text.size());
    return send(w);
}

bool ScreenSize(uint32_t width, uint32_t height) {
    CPacketWriter w = general(5);
    w.Put32(width);
    w.Put32(height);
    return send(w);
}

bool PartyAddMember(uint32_t serial) {
    CPacketWriter w = party(1);
    w.Put32(serial);
    return send(w);
}

bool PartyRemoveMember(uint32_t serial) {
    CPacketWriter w = party(2);
    w.Put32(serial);
    return send(w);
}

bool PartyTell(uint32_t member, std::u16string_view text) {
    CPacketWriter w = party(3);
    w.Put32(member);
    putUnicodeWithZero(w, text);
    return send(w);
}

bool PartyMessage(std::u16string_view text) {
    CPacketWriter w = party(4);
    putUnicodeWithZero(w, text);
    return send(w);
}

bool PartyFlag(uint8_t flag) {
    CPacketWriter w = party(6);
    w.Put8(flag);
    return send(w);
}

bool PartyAccept(uint32_t leader, uint8_t flag) {
    CPacketWriter w = party(8);
    w.Put32(leader);
    // The accept is sent first. Because && short-circuits, the flag request goes out only if the
    // accept succeeded, so false can mean either request failed.
    return send(w) && PartyFlag(flag);
}

bool PartyDecline(uint32_t leader) {
    CPacketWriter w = party(9);
    w.Put32(leader);
    return send(w);
}

bool WindowFlag(uint8_t flag) {
    CPacketWriter w = general(7);
    w.Put8(flag);
    return send(w);
}

bool Disarm() {
    // A sub-command with no payload after its 16-bit number.
    CPacketWriter w = general(9);
    return send(w);
}

bool Stun() {
    CPacketWriter w = general(10);
    return send(w);
}

bool Language(const char language[3]) {
    CPacketWriter w = general(11);
    w.PutBytes(language, 3);
    // The three language bytes are followed by a zero terminator.
    w.Put8(0);
    return send(w);
}

bool CloseStatus(uint32_t serial) {
    CPacketWriter w = general(12);
    w.Put32(serial);
    return send(w);
}

}  // namespace ClientRequests
