// The scenario parser and the walk pattern.
#include "Scenario.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>

namespace shard {

// Sets bit 30, then the low 26 bits of character shifted up four bits, then the low four bits of
// number. For example, character 5 with number 3 gives 0x40000000 | 0x50 | 3 = 0x40000053. Higher
// bits of both inputs are dropped.
uint32_t OwnedItemSerial(uint32_t character, uint32_t number) {
    return 0x40000000u | (character & 0x03FFFFFFu) << 4 | (number & 0xF);
}

// Linear scan that returns the first mobile with that serial. NewSerial rejects duplicate serials
// while parsing, so at most one can match. The pointer points into the mobiles vector and stays
// valid only until that vector grows.
const ScenarioMobile* Scenario::FindMobile(uint32_t serial) const {
    for (const ScenarioMobile& m : mobiles)
        if (m.serial == serial) return &m;
    return nullptr;
}

// Linear scan of the blocked cells. A cell listed twice is simply blocked.
bool Scenario::IsBlocked(int x, int y) const {
    for (const ScenarioCell& c : blocked)
        if (c.x == x && c.y == y) return true;
    return false;
}

// When a cell is listed more than once, its first height entry wins. Cells with no entry report
// the ground value the caller passes in.
int Scenario::HeightAt(int x, int y, int ground) const {
    for (const ScenarioHeight& h : heights)
        if (h.x == x && h.y == y) return h.z;
    return ground;
}

namespace {

// kMaxAtMs is one hour in milliseconds (3,600,000). kMaxRawBytes is the largest value of 16 bits.
// kSayHue and kSayFont are the defaults for the hue= and font= options of 'say'.
constexpr int kMaxWalk = 10;
constexpr long long kMaxStep = 100000, kMaxDelayMs = 60000, kMaxAtMs = 3600000;
constexpr size_t kMaxSayText = 512;
constexpr size_t kMaxRawBytes = 65535;
constexpr size_t kMaxLayout = 60000;  // the layout and its texts share one packet
constexpr uint16_t kSayHue = 0x03B2, kSayFont = 3;
// Layers of the starting clothes and the backpack, which the shard itself fills.
constexpr uint8_t kStartingLayers[] = {3, 4, 5, 11, 16, 21};

// Accepts an optional leading '-', then an optional 0x or 0X prefix. A '+' or any other character
// fails. For example, "-0x10" gives -16 and "0x1F" gives 31.
bool ParseInt(std::string_view text, long long& out) {
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    int base = 10;
    // The prefix counts only when digits follow it: "0x" alone stays decimal and then fails on the
    // 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // At most ten digits after the sign and prefix. That covers 0xFFFFFFFF and INT32_MIN's
    // 2147483648, and keeps even 0xFFFFFFFFFF far below the limit of long long.
    if (text.empty() || text.size() > 10) return false;
    long long v = 0;
    for (char c : text) {
        int d = c >= '0' && c <= '9' ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
        if (d < 0 || d >= base) return false;
        v = v * base + d;
    }
    out = negative ? -v : v;
    return true;
}

// One line cut into fields and NAME=VALUE options, with checked conversions that record
// the first fault.
class Line {
public:
    // Words are split on whitespace, which also drops a trailing '\r'. The first word is always
    // the keyword, even if it holds '='. Any later word holding '=' becomes an option, split at
    // its first '=' (so "a=b=c" is option a with value "b=c"), and can never be part of a field
    // text.
    explicit Line(std::string_view text) {
        std::istringstream in{std::string(text)};
        for (std::string word; in >> word;) {
            size_t eq = word.find('=');
            if (eq == std::string::npos || fields_.empty())
                fields_.push_back(word);
            else
                options_.emplace_back(word.substr(0, eq), word.substr(eq + 1));
        }
    }
    bool Empty() const { return fields_.empty(); }
    // Valid only when Empty is false; ParseScenario checks Empty before calling this.
    const std::string& Keyword() const { return fields_[0]; }
    // The keyword is not counted. Text and Field index from 0 after the keyword and do no bounds
    // check, so every caller compares FieldCount first.
    size_t FieldCount() const { return fields_.size() - 1; }
    const std::string& Text(size_t i) const { return fields_[i + 1]; }

    // Returns min after recording an error when the field is not a number or is out of range.
    long long Field(size_t i, const char* what, long long min, long long max) {
        return Convert(fields_[i + 1], what, min, max);
    }
    // An option's value, or fallback when the line does not name it.
    long long Option(const char* name, long long min, long long max, long long fallback) {
        // The first option with that name wins, and its name is marked used even if conversion
        // fails. The fallback is returned unchecked, so a fallback outside min-max (0 for 'in', -1
        // for 'at' in Multi) tells the caller the option was absent.
        for (auto& [key, value] : options_)
            if (key == name) {
                used_.push_back(key);
                return Convert(value, name, min, max);
            }
        return fallback;
    }
    // An option's text as written, or "" when the line does not name it.
    std::string OptionText(const char* name) {
        // The name is marked used so UnknownOption will not report it. The value is returned
        // unconverted, so "move=" gives "" just as an absent option does.
        for (auto& [key, value] : options_)
            if (key == name) {
                used_.push_back(key);
                return value;
            }
        return {};
    }
    // The first option the keyword does not know, if any (call after every Option).
    std::string UnknownOption() const {
        // Matches by name only, so a repeated known option counts as known and its later copies
        // are silently ignored. Options are checked in line order.
        for (auto& [key, value] : options_) {
            bool known = false;
            for (const std::string& u : used_) known |= u == key;
            if (!known) return key;
        }
        return {};
    }
    const std::string& Error() const { return error_; }
    // Only the first error is kept, so the reported message names the earliest fault on the line,
    // and later checks guarded by Error().empty() are skipped.
    void Fail(const std::string& error) {
        if (error_.empty()) error_ = error;
    }

private:
    // Returning min on failure lets the handler finish building its record. The record is thrown
    // away anyway, because ParseScenario stops once Error is set.
    long long Convert(const std::string& text, const char* what, long long min, long long max) {
        long long v = 0;
        if (!ParseInt(text, v)) {
            Fail(std::string(what) + " '" + text + "' is not a number");
            return min;
        }
        if (v < min || v > max) {
            Fail(std::string(what) + " " + text + " is outside " + std::to_string(min) + "-" + std::to_string(max));
            return min;
        }
        return v;
    }

    std::vector<std::string> fields_;
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<std::string> used_;
    std::string error_;
};

// Holds state across the lines of one scenario. Wear and carry share ownedNumbers, so each item
// number names one owned item. Ground, multi and equip item serials share one serial set with
// mobile serials.
struct Parser {
    Scenario& out;
    std::string folder;
    std::map<uint32_t, bool> ownedNumbers;  // number -> carried (false: worn)
    // Only the keys matter: every serial accepted so far.
    std::map<uint32_t, bool> serials;

    // False when the count is wrong or when the line already holds an error.
    bool Fields(Line& l, size_t count) {
        if (l.FieldCount() != count)
            l.Fail("'" + l.Keyword() + "' takes " + std::to_string(count) + " fields, not " +
                   std::to_string(l.FieldCount()));
        return l.Error().empty();
    }
    // Checks the range, then checks the number against those taken by earlier wear and carry
    // lines. The caller records the number itself after building the item.
    uint32_t OwnedNumber(Line& l, size_t i) {
        auto n = static_cast<uint32_t>(l.Field(i, "item number", kFirstOwnedNumber, kLastOwnedNumber));
        if (l.Error().empty() && ownedNumbers.count(n)) l.Fail("item number " + l.Text(i) + " is used twice");
        return n;
    }
    // Item serials run 0x40000001-0x7FFFFFFF and mobile serials 1-0x3FFFFFFF. The serial is
    // recorded even when the line fails, which cannot matter because a failed line ends the parse.
    uint32_t NewSerial(Line& l, size_t i, bool item) {
        auto s = item ? static_cast<uint32_t>(l.Field(i, "item serial", 0x40000001, 0x7FFFFFFF))
                      : static_cast<uint32_t>(l.Field(i, "mobile serial", 1, 0x3FFFFFFF));
        if (l.Error().empty() && serials.count(s)) l.Fail("serial " + l.Text(i) + " is used twice");
        serials[s] = true;
        return s;
    }

    // The layer may be neither one of kStartingLayers nor a layer already worn. The number is
    // recorded as worn (false), so Carry's in= and Sealed reject it as a container.
    void Wear(Line& l) {
        if (!Fields(l, 3)) return;
        ScenarioWorn w{};
        w.number = OwnedNumber(l, 0);
        w.graphic = static_cast<uint16_t>(l.Field(1, "graphic", 1, 0x3FFF));
        w.layer = static_cast<uint8_t>(l.Field(2, "layer", 1, 29));
        w.hue = static_cast<uint16_t>(l.Option("hue", 0, 0xFFFF, 0));
        for (uint8_t taken : kStartingLayers)
            if (l.Error().empty() && w.layer == taken) l.Fail("layer " + l.Text(2) + " holds a starting item");
        for (const ScenarioWorn& other : out.worn)
            if (l.Error().empty() && other.layer == w.layer) l.Fail("layer " + l.Text(2) + " is worn twice");
        ownedNumbers[w.number] = false;
        out.worn.push_back(w);
    }
    void Carry(Line& l) {
        if (!Fields(l, 4)) return;
        ScenarioCarried c{};
        c.number = OwnedNumber(l, 0);
        c.graphic = static_cast<uint16_t>(l.Field(1, "graphic", 1, 0x3FFF));
        c.x = static_cast<int>(l.Field(2, "x", 0, 0xFFFF));
        c.y = static_cast<int>(l.Field(3, "y", 0, 0xFFFF));
        c.amount = static_cast<uint16_t>(l.Option("amount", 1, 0xFFFF, 1));
        c.hue = static_cast<uint16_t>(l.Option("hue", 0, 0xFFFF, 0));
        c.container = static_cast<uint32_t>(l.Option("in", kFirstOwnedNumber, kLastOwnedNumber, 0));
        // A container of 0 (option absent) means the item is not inside one. Any other container
        // must be an item carried on an earlier line. This line's number is recorded only
        // afterwards, so an item cannot contain itself.
        if (l.Error().empty() && c.container) {
            auto it = ownedNumbers.find(c.container);
            if (it == ownedNumbers.end() || !it->second)
                l.Fail("container " + std::to_string(c.container) + " is not an item carried on an earlier line");
        }
        ownedNumbers[c.number] = true;
        out.carried.push_back(c);
    }
    void Ground(Line& l) {
        if (!Fields(l, 5)) return;
        ScenarioGroundItem g{};
        g.serial = NewSerial(l, 0, true);
        g.graphic = static_cast<uint16_t>(l.Field(1, "graphic", 1, 0x3FFF));
        g.x = static_cast<int>(l.Field(2, "x", 0, 0x7FFF));
        g.y = static_cast<int>(l.Field(3, "y", 0, 0x3FFF));
        g.z = static_cast<int>(l.Field(4, "z", -128, 127));
        g.amount = static_cast<uint16_t>(l.Option("amount", 1, 0xFFFF, 1));
        g.hue = static_cast<uint16_t>(l.Option("hue", 0, 0xFFFF, 0));
        out.ground.push_back(g);
    }
    void Mobile(Line& l) {
        if (!Fields(l, 6)) return;
        ScenarioMobile m;
        m.serial = NewSerial(l, 0, false);
        m.body = static_cast<uint16_t>(l.Field(1, "body", 1, 0x0FFF));
        m.x = static_cast<int>(l.Field(2, "x", 0, 0x7FFF));
        m.y = static_cast<int>(l.Field(3, "y", 0, 0x7FFF));
        m.z = static_cast<int>(l.Field(4, "z", -128, 127));
        m.name = l.Text(5);
        // The length is checked before underscores become spaces, which keeps the same byte count.
        // For example, "Old_Tom" becomes "Old Tom".
        if (m.name.size() > 29) l.Fail("name '" + m.name + "' is longer than 29 characters");
        for (char& ch : m.name)
            if (ch == '_') ch = ' ';
        m.hue = static_cast<uint16_t>(l.Option("hue", 0, 0xFFFF, 0));
        // Defaults are notoriety 1, direction 4 and walk 0; with walk 0, WalkPosition keeps the
        // mobile on its spot.
        m.notoriety = static_cast<uint8_t>(l.Option("notoriety", 0, 7, 1));
        m.direction = static_cast<uint8_t>(l.Option("direction", 0, 7, 4));
        m.renamable = l.Option("rename", 0, 1, 0) != 0;
        m.walk = static_cast<int>(l.Option("walk", 0, kMaxWalk, 0));
        m.arriveTick = static_cast<int>(l.Option("arrive", 0, 100000, 0));
        m.leaveTick = static_cast<int>(l.Option("leave", 0, 100000, 0));
        // A leave of 0 skips the check. Otherwise leave must be strictly later, so arrive=10
        // leave=10 fails.
        if (l.Error().empty() && m.leaveTick && m.leaveTick <= m.arriveTick)
            l.Fail("a mobile must leave after it arrives");
        out.mobiles.push_back(std::move(m));
    }
    void Equip(Line& l) {
        if (!Fields(l, 4)) return;
        // The owner must be a mobile from an earlier line, because only mobiles parsed so far are
        // searched.
        auto owner = static_cast<uint32_t>(l.Field(0, "mobile serial", 1, 0x3FFFFFFF));
        ScenarioEquipment e{};
        e.serial = NewSerial(l, 1, true);
        e.graphic = static_cast<uint16_t>(l.Field(2, "graphic", 1, 0x3FFF));
        e.layer = static_cast<uint8_t>(l.Field(3, "layer", 1, 29));
        e.hue = static_cast<uint16_t>(l.Option("hue", 0, 0x7FFF, 0));
        // Returning here keeps a bad field from being followed by an owner search. The equipment
        // is appended to the matching mobile, and layers must be unique per mobile.
        if (!l.Error().empty()) return;
        for (ScenarioMobile& m : out.mobiles) {
            if (m.serial != owner) continue;
            for (const ScenarioEquipment& other : m.equipment)
                if (other.layer == e.layer) l.Fail("layer " + l.Text(3) + " of the mobile is worn twice");
            m.equipment.push_back(e);
            return;
        }
        l.Fail("mobile " + l.Text(0) + " is not on an earlier line");
    }
    void Event(Line& l, ScenarioEvent::Kind kind) {
        if (!Fields(l, 1)) return;
        ScenarioEvent e{};
        e.kind = kind;
        // The range depends on the kind: a season takes 0-4 and a light level 0-31. A missing at=
        // means tick 0.
        e.value = static_cast<uint8_t>(kind == ScenarioEvent::Season ? l.Field(0, "season", 0, 4)
                                                                     : l.Field(0, "light level", 0, 31));
        e.tick = static_cast<int>(l.Option("at", 0, 100000, 0));
        out.events.push_back(e);
    }
    void Block(Line& l) {
        if (!Fields(l, 2)) return;
        ScenarioCell c{};
        c.x = static_cast<int>(l.Field(0, "x", 0, 0x7FFF));
        c.y = static_cast<int>(l.Field(1, "y", 0, 0x3FFF));
        out.blocked.push_back(c);
    }
    void Height(Line& l) {
        if (!Fields(l, 3)) return;
        ScenarioHeight h{};
        h.x = static_cast<int>(l.Field(0, "x", 0, 0x7FFF));
        h.y = static_cast<int>(l.Field(1, "y", 0, 0x3FFF));
        h.z = static_cast<int>(l.Field(2, "z", -128, 127));
        out.heights.push_back(h);
    }
    void StepSwitch(Line& l, std::vector<int>& steps) {
        if (!Fields(l, 0)) return;
        // The fallback 0 lies below the option's minimum of 1, so step is 0 only when step= is
        // missing. Each line appends one step to the list it is given (reject or badack).
        int step = static_cast<int>(l.Option("step", 1, kMaxStep, 0));
        if (l.Error().empty() && step == 0) l.Fail("'" + l.Keyword() + "' needs step=N");
        steps.push_back(step);
    }
    void AckDelay(Line& l) {
        if (!Fields(l, 1)) return;
        // Each ackdelay line overwrites the last, so the final one wins; facing and wounds behave
        // the same way.
        out.ackDelayMs = static_cast<int>(l.Field(0, "delay", 0, kMaxDelayMs));
    }
    void Facing(Line& l) {
        if (!Fields(l, 1)) return;
        out.entryFacing = static_cast<uint8_t>(l.Field(0, "direction", 0, 7));
    }
    void Force(Line& l) {
        if (!Fields(l, 1)) return;
        ScenarioTimed t{};
        t.kind = ScenarioTimed::Force;
        t.direction = static_cast<uint8_t>(l.Field(0, "direction", 0, 7));
        // Force and target entries go to the timed list, which ParseScenario sorts by atMs once
        // every line is read.
        t.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        out.timed.push_back(t);
    }
    void Target(Line& l) {
        if (!Fields(l, 0)) return;
        ScenarioTimed t{};
        t.kind = ScenarioTimed::Target;
        t.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        t.targetType = static_cast<uint8_t>(l.Option("type", 0, 1, 0));
        t.cursor = static_cast<uint32_t>(l.Option("id", 0, 0xFFFFFFFFll, 0));
        t.flags = static_cast<uint8_t>(l.Option("flags", 0, 2, 0));
        out.timed.push_back(t);
    }
    // trade MOBILE at=MS: a secure trade offered by a scenario mobile of an earlier line
    void Trade(Line& l) {
        // FindMobile searches only mobiles already parsed, so the trading mobile must appear above
        // this line.
        if (!Fields(l, 1)) return;
        ScenarioTimed t{};
        t.kind = ScenarioTimed::Trade;
        t.mobile = static_cast<uint32_t>(l.Field(0, "mobile", 1, 0x3FFFFFFFll));
        t.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        if (l.Error().empty() && !out.FindMobile(t.mobile)) l.Fail("mobile " + l.Text(0) + " is not on an earlier line");
        out.timed.push_back(t);
    }
    // say SERIAL TEXT... [unicode] [type=N] [hue=N] [font=N] at=MS: the text is every
    // field after the serial, joined with single spaces.
    void Say(Line& l) {
        size_t count = l.FieldCount();
        // The trailing word counts as the flag only with at least three fields, so "say 5 unicode"
        // says the word itself. For example, "say 5 hello there unicode" has count 4, so words is
        // 3 and the text is "hello there".
        bool unicode = count >= 3 && l.Text(count - 1) == "unicode";
        size_t words = unicode ? count - 1 : count;
        if (words < 2) {
            l.Fail("'say' takes a serial and a text");
            return;
        }
        ScenarioMessage m{};
        m.kind = ScenarioMessage::Say;
        m.unicode = unicode;
        m.serial = static_cast<uint32_t>(l.Field(0, "serial", 0, 0xFFFFFFFFll));
        // The join starts after the serial and stops before the flag. The length cap counts the
        // joining spaces. Serial 0 passes the range check.
        for (size_t i = 1; i < words; ++i) m.text += (i > 1 ? " " : "") + l.Text(i);
        if (m.text.size() > kMaxSayText) l.Fail("text longer than " + std::to_string(kMaxSayText) + " bytes");
        m.type = static_cast<uint8_t>(l.Option("type", 0, 255, 0));
        m.hue = static_cast<uint16_t>(l.Option("hue", 0, 0xFFFF, kSayHue));
        m.font = static_cast<uint16_t>(l.Option("font", 0, 0xFFFF, kSayFont));
        m.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        out.messages.push_back(std::move(m));
    }
    // prompt ID SERIAL [unicode] at=MS
    void Prompt(Line& l) {
        // The flag is read only when there are exactly three fields. Then three fields are
        // expected, otherwise two, so "prompt 1 2 x" fails on its count.
        bool unicode = l.FieldCount() == 3 && l.Text(2) == "unicode";
        if (!Fields(l, unicode ? 3 : 2)) return;
        ScenarioMessage m{};
        m.kind = ScenarioMessage::Prompt;
        m.unicode = unicode;
        m.promptId = static_cast<uint32_t>(l.Field(0, "prompt id", 0, 0xFFFFFFFFll));
        m.serial = static_cast<uint32_t>(l.Field(1, "serial", 0, 0xFFFFFFFFll));
        m.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        out.messages.push_back(std::move(m));
    }
    // packet HEX... at=MS: raw bytes, in one or more hexadecimal words
    void Packet(Line& l) {
        // There is no field-count check; HexBytes demands at least one digit, and the message is
        // kept only when the bytes are valid.
        ScenarioMessage m{};
        m.kind = ScenarioMessage::Raw;
        m.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        if (HexBytes(l, 0, m.bytes)) out.messages.push_back(std::move(m));
    }
    // skill N VALUE [base=B] [lock=L] at=MS: one skill's new value (0x3A of type 255; the
    // skill number counts from 0, values in tenths)
    void Skill(Line& l) {
        if (!Fields(l, 2)) return;
        const auto skill = static_cast<uint16_t>(l.Field(0, "skill", 0, 0xFFFF));
        const auto value = static_cast<uint16_t>(l.Field(1, "value", 0, 0xFFFF));
        const auto base = static_cast<uint16_t>(l.Option("base", 0, 0xFFFF, value));
        const auto lock = static_cast<uint8_t>(l.Option("lock", 0, 255, 0));
        ScenarioMessage m{};
        m.kind = ScenarioMessage::Raw;
        m.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        // Eleven bytes, which the fixed length word 0x000B matches, with skill, value and base
        // big-endian. For example, "skill 5 1000" gives 3A 00 0B FF 00 05 03 E8 03 E8 00, because
        // base defaults to value.
        m.bytes = {0x3A, 0x00, 0x0B, 0xFF, static_cast<uint8_t>(skill >> 8), static_cast<uint8_t>(skill),
                   static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), static_cast<uint8_t>(base >> 8),
                   static_cast<uint8_t>(base), lock};
        out.messages.push_back(std::move(m));
    }
    // multi SERIAL ID X Y Z [move=DX,DY at=MS]: a ground item of graphic 0x4000 + ID, moved
    // by (DX, DY) at MS
    void Multi(Line& l) {
        if (!Fields(l, 5)) return;
        ScenarioGroundItem g{};
        g.serial = NewSerial(l, 0, true);
        g.graphic = static_cast<uint16_t>(0x4000 + l.Field(1, "multi id", 0, 0x3FFF));
        g.x = static_cast<int>(l.Field(2, "x", 0, 0x7FFF));
        g.y = static_cast<int>(l.Field(3, "y", 0, 0x3FFF));
        g.z = static_cast<int>(l.Field(4, "z", -128, 127));
        g.amount = 1;
        // The item is added before the move is checked; a bad move fails the line and so clears
        // the whole scenario.
        out.ground.push_back(g);
        const std::string move = l.OptionText("move");
        // The fallback -1 lies below the range and marks at= as absent. With both options absent
        // there is no move; with only one of them the check below fails.
        const long long at = l.Option("at", 0, kMaxAtMs, -1);
        if (move.empty() && at < 0) return;
        long long dx = 0, dy = 0;
        const size_t comma = move.find(',');
        // DX and DY go through ParseInt, so a sign and 0x are accepted, and the destination must
        // stay within x 0-0x7FFF and y 0-0x3FFF. For example, x 100 with move=-5,3 lands on x 95
        // and y + 3.
        if (comma == std::string::npos || !ParseInt(move.substr(0, comma), dx) || !ParseInt(move.substr(comma + 1), dy) ||
            at < 0 || g.x + dx < 0 || g.x + dx > 0x7FFF || g.y + dy < 0 || g.y + dy > 0x3FFF) {
            l.Fail("'multi' moves with move=DX,DY and at=MS inside the map");
            return;
        }
        ScenarioMessage m{};
        // The move message repeats the item's serial, graphic and z, with only x and y shifted.
        m.kind = ScenarioMessage::Move;
        m.serial = g.serial;
        m.graphic = g.graphic;
        m.x = g.x + static_cast<int>(dx);
        m.y = g.y + static_cast<int>(dy);
        m.z = g.z;
        m.atMs = static_cast<int>(at);
        out.messages.push_back(std::move(m));
    }
    // teleport X Y Z at=MS: the player is placed there (0x20) and walks on from there
    void Teleport(Line& l) {
        if (!Fields(l, 3)) return;
        ScenarioMessage m{};
        m.kind = ScenarioMessage::Teleport;
        m.x = static_cast<int>(l.Field(0, "x", 0, 0x7FFF));
        m.y = static_cast<int>(l.Field(1, "y", 0, 0x3FFF));
        m.z = static_cast<int>(l.Field(2, "z", -128, 127));
        // At atMs the player is placed at these coordinates; later steps start from there.
        m.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        out.messages.push_back(std::move(m));
    }
    // personal LEVEL at=MS: the player's own light level (0x4E)
    void Personal(Line& l) {
        if (!Fields(l, 1)) return;
        ScenarioMessage m{};
        m.kind = ScenarioMessage::Personal;
        m.level = static_cast<uint8_t>(l.Field(0, "level", 0, 255));
        m.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        out.messages.push_back(std::move(m));
    }
    // pathfind X Y Z [count=N] at=MS: N path-find requests (0x38), the height signed
    void PathFind(Line& l) {
        if (!Fields(l, 3)) return;
        const auto x = static_cast<uint16_t>(l.Field(0, "x", 0, 0xFFFF));
        const auto y = static_cast<uint16_t>(l.Field(1, "y", 0, 0xFFFF));
        // A signed height is stored as its 16-bit two's complement, so -1 becomes 0xFFFF and goes
        // out as FF FF.
        const auto z = static_cast<uint16_t>(static_cast<int16_t>(l.Field(2, "z", -32768, 32767)));
        const long long count = l.Option("count", 1, 1000, 1);
        ScenarioMessage m{};
        m.kind = ScenarioMessage::Raw;
        m.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        m.bytes = {0x38, static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x), static_cast<uint8_t>(y >> 8),
                   static_cast<uint8_t>(y), static_cast<uint8_t>(z >> 8), static_cast<uint8_t>(z)};
        // All count copies share one atMs, and the stable sort keeps them adjacent and in order.
        for (long long i = 0; i < count; ++i) out.messages.push_back(m);
    }
    // follow MOBILE at=MS: 0x15 with the player's serial and the mobile's (0: following ends)
    void Follow(Line& l) {
        if (!Fields(l, 1)) return;
        ScenarioMessage m{};
        m.kind = ScenarioMessage::Follow;
        m.serial = static_cast<uint32_t>(l.Field(0, "mobile", 0, 0x3FFFFFFFll));
        m.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        // Serial 0 ends following and needs no mobile. Any other serial must be a mobile from an
        // earlier line.
        if (l.Error().empty() && m.serial && !out.FindMobile(m.serial))
            l.Fail("mobile " + l.Text(0) + " is not on an earlier line");
        out.messages.push_back(std::move(m));
    }
    // weather KIND COUNT TEMPERATURE at=MS: 0x65
    void Weather(Line& l) {
        if (!Fields(l, 3)) return;
        ScenarioMessage m{};
        m.kind = ScenarioMessage::Raw;
        // The temperature goes through int8_t, so -10 becomes the byte 0xF6.
        m.bytes = {0x65, static_cast<uint8_t>(l.Field(0, "weather kind", 0, 255)),
                   static_cast<uint8_t>(l.Field(1, "count", 0, 255)),
                   static_cast<uint8_t>(static_cast<int8_t>(l.Field(2, "temperature", -128, 127)))};
        m.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        out.messages.push_back(std::move(m));
    }
    // sound MODE N X Y Z at=MS: 0x54, mode 0 the ambient loop, else a sound at X Y Z
    void Sound(Line& l) {
        if (!Fields(l, 5)) return;
        // All ranges fit 16 bits. x, y and z are written as two's-complement big-endian words (-1
        // gives FF FF), and bytes 4 and 5 are always zero.
        const int mode = l.Field(0, "sound mode", 0, 255), n = l.Field(1, "sound number", 0, 0xFFFF);
        const int x = l.Field(2, "x", -32768, 32767), y = l.Field(3, "y", -32768, 32767);
        const int z = l.Field(4, "z", -32768, 32767);
        ScenarioMessage m{};
        m.kind = ScenarioMessage::Raw;
        m.bytes = {0x54, uint8_t(mode), uint8_t(n >> 8), uint8_t(n), 0, 0, uint8_t(x >> 8), uint8_t(x),
                   uint8_t(y >> 8), uint8_t(y), uint8_t(z >> 8), uint8_t(z)};
        m.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        out.messages.push_back(std::move(m));
    }
    // music N at=MS: 0x6D; war MODE at=MS: 0x72 from the server; death at=MS: 0x2C action 0
    void Music(Line& l) {
        if (!Fields(l, 1)) return;
        const int n = l.Field(0, "song", 0, 0xFFFF);
        // The song number is written big-endian; 300 gives 6D 01 2C.
        RawAt(l, {0x6D, uint8_t(n >> 8), uint8_t(n)});
    }
    void War(Line& l) {
        if (!Fields(l, 1)) return;
        RawAt(l, {0x72, uint8_t(l.Field(0, "war mode", 0, 1)), 0, 0x32, 0});
    }
    void Death(Line& l) {
        if (!Fields(l, 0)) return;
        RawAt(l, {0x2C, 0});
    }
    // Reading at= here marks it as used; without this, UnknownOption would reject it on music, war
    // and death lines.
    void RawAt(Line& l, std::vector<uint8_t> bytes) {
        ScenarioMessage m{};
        m.kind = ScenarioMessage::Raw;
        m.bytes = std::move(bytes);
        m.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        out.messages.push_back(std::move(m));
    }
    // party SERIAL... at=MS: the party's member list (0xBF sub-command 6, action 1), leader first
    void Party(Line& l) {
        const size_t n = l.FieldCount();
        // The first serial is the leader; at most ten serials are allowed.
        if (n < 1 || n > 10) {
            l.Fail("'party' takes 1 to 10 serials");
            return;
        }
        ScenarioMessage m{};
        m.kind = ScenarioMessage::Raw;
        m.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        // The length covers the whole message: seven header bytes plus four per serial. Three
        // serials give 19 (0x0013), and with ten at most the high byte is always 0.
        const size_t length = 7 + 4 * n;
        m.bytes = {0xBF, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0, 6, 1,
                   static_cast<uint8_t>(n)};
        for (size_t i = 0; i < n; ++i) {
            // Each serial must be at least 1 and is appended big-endian, most significant byte
            // first.
            const uint32_t serial = static_cast<uint32_t>(l.Field(i, "serial", 1, 0xFFFFFFFFll));
            for (int shift = 24; shift >= 0; shift -= 8) m.bytes.push_back(static_cast<uint8_t>(serial >> shift));
        }
        out.messages.push_back(std::move(m));
    }
    // on ID reply HEX...: raw bytes answering every request with that id
    void On(Line& l) {
        // The word 'reply' must be the second field; the bytes start at the third, so "on 0x22
        // reply 00 01" answers id 0x22 with 00 01.
        if (l.FieldCount() < 3 || l.Text(1) != "reply") {
            l.Fail("'on' takes an id, the word 'reply' and hexadecimal bytes");
            return;
        }
        ScenarioReply r{};
        r.id = static_cast<uint8_t>(l.Field(0, "request id", 0, 255));
        if (HexBytes(l, 2, r.bytes)) out.replies.push_back(std::move(r));
    }
    // dialog ID SERIAL X Y LAYOUTFILE TEXTS... at=MS: the layout from a file beside the
    // world file; each further word is one text, `_` standing for a space and a lone `-`
    // for an empty text.
    void Dialog(Line& l) {
        if (l.FieldCount() < 5) {
            l.Fail("'dialog' takes an id, a serial, x, y, a layout file and texts");
            return;
        }
        ScenarioMessage m{};
        m.kind = ScenarioMessage::Dialog;
        m.dialogId = static_cast<uint32_t>(l.Field(0, "dialog id", 0, 0xFFFFFFFFll));
        m.serial = static_cast<uint32_t>(l.Field(1, "serial", 0, 0xFFFFFFFFll));
        m.x = static_cast<int32_t>(l.Field(2, "x", INT32_MIN, INT32_MAX));
        m.y = static_cast<int32_t>(l.Field(3, "y", INT32_MIN, INT32_MAX));
        m.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        const std::string& file = l.Text(4);
        // Refusing any '/' keeps the layout file in the world file's own folder.
        if (file.find('/') != std::string::npos) {
            l.Fail("layout file '" + file + "' must lie beside the world file");
            return;
        }
        // An empty folder reads the file relative to the current directory, as LoadScenario passes
        // for a bare file name.
        std::ifstream in((folder.empty() ? "" : folder + "/") + file, std::ios::binary);
        if (!in) {
            l.Fail("cannot read the layout file '" + file + "'");
            return;
        }
        std::stringstream layout;
        layout << in.rdbuf();
        m.layout = layout.str();
        // The layout and the texts are capped separately: 60000 bytes for the layout, and
        // kMaxSayText for all texts together.
        if (m.layout.size() > kMaxLayout) l.Fail("layout file '" + file + "' is longer than " + std::to_string(kMaxLayout) + " bytes");
        size_t textBytes = 0;
        for (size_t i = 5; i < l.FieldCount(); ++i) {
            // A lone "-" stands for an empty text, and underscores become spaces, so "Yes_please"
            // becomes "Yes please". The sizes are summed after that conversion.
            std::string t = l.Text(i) == "-" ? std::string() : l.Text(i);
            for (char& ch : t)
                if (ch == '_') ch = ' ';
            textBytes += t.size();
            m.texts.push_back(std::move(t));
        }
        if (textBytes > kMaxSayText) l.Fail("texts longer than " + std::to_string(kMaxSayText) + " bytes");
        out.messages.push_back(std::move(m));
    }
    // closedialog ID BUTTON at=MS
    void CloseDialog(Line& l) {
        if (!Fields(l, 2)) return;
        ScenarioMessage m{};
        m.kind = ScenarioMessage::CloseDialog;
        m.dialogId = static_cast<uint32_t>(l.Field(0, "dialog id", 0, 0xFFFFFFFFll));
        m.button = static_cast<uint32_t>(l.Field(1, "button", 0, 0xFFFFFFFFll));
        m.atMs = static_cast<int>(l.Option("at", 0, kMaxAtMs, 0));
        out.messages.push_back(std::move(m));
    }
    // The fields from `first` on as hexadecimal bytes (spaces between bytes are optional).
    bool HexBytes(Line& l, size_t first, std::vector<uint8_t>& bytes) {
        std::string digits;
        // The fields are joined first, so "01 0203" and "010203" give the same three bytes. A word
        // holding '=' is an option and never a byte.
        for (size_t i = first; i < l.FieldCount(); ++i) digits += l.Text(i);
        if (digits.empty() || digits.size() % 2 != 0 || digits.size() > 2 * kMaxRawBytes ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            l.Fail("bytes must be an even number of hexadecimal digits, at most " + std::to_string(kMaxRawBytes) +
                   " bytes");
            return false;
        }
        // Bytes are appended without clearing. std::stoi only ever sees two checked hexadecimal
        // digits here.
        for (size_t i = 0; i < digits.size(); i += 2)
            bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
        return true;
    }
    void Ghost(Line& l) {
        if (!Fields(l, 0)) return;
        // Takes no fields; repeating the line only sets the flag again.
        out.ghost = true;
    }
    void Sealed(Line& l) {
        if (!Fields(l, 1)) return;
        const auto n = static_cast<uint32_t>(l.Field(0, "item number", kFirstOwnedNumber, kLastOwnedNumber));
        if (!l.Error().empty()) return;
        auto it = ownedNumbers.find(n);
        // Only an item carried on an earlier line qualifies; worn items are recorded as false and
        // are rejected.
        if (it == ownedNumbers.end() || !it->second) {
            l.Fail("item " + std::to_string(n) + " is not carried on an earlier line");
            return;
        }
        out.sealedNumbers.push_back(n);
    }
    void Wounds(Line& l) {
        if (!Fields(l, 3)) return;
        // Each of the three counts lies in 0-1000, and a later wounds line overwrites an earlier
        // one.
        out.woundHits = static_cast<int>(l.Field(0, "hits", 0, 1000));
        out.woundMana = static_cast<int>(l.Field(1, "mana", 0, 1000));
        out.woundStamina = static_cast<int>(l.Field(2, "stamina", 0, 1000));
    }
};

}  // namespace

bool ParseScenario(std::string_view text, Scenario& out, std::string& error, const std::string& folder) {
    // Starting from an empty scenario means no data from an earlier call survives.
    out = Scenario();
    Parser p{out, folder, {}, {}};
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Every physical line is counted, including blank and comment lines, so the number in an
        // error matches the line in the file.
        ++number;
        // A '#' anywhere starts a comment, so no text, name or hex byte can contain one.
        size_t hash = raw.find('#');
        Line l(raw.substr(0, hash));
        if (l.Empty()) continue;
        const std::string& k = l.Keyword();
        if (k == "wear") p.Wear(l);
        else if (k == "carry") p.Carry(l);
        else if (k == "ground") p.Ground(l);
        else if (k == "mobile") p.Mobile(l);
        else if (k == "equip") p.Equip(l);
        else if (k == "light") p.Event(l, ScenarioEvent::Light);
        else if (k == "season") p.Event(l, ScenarioEvent::Season);
        else if (k == "wounds") p.Wounds(l);
        else if (k == "ghost") p.Ghost(l);
        else if (k == "sealed") p.Sealed(l);
        else if (k == "block") p.Block(l);
        else if (k == "height") p.Height(l);
        else if (k == "reject") p.StepSwitch(l, out.rejectSteps);
        else if (k == "badack") p.StepSwitch(l, out.badAckSteps);
        else if (k == "ackdelay") p.AckDelay(l);
        else if (k == "facing") p.Facing(l);
        else if (k == "force") p.Force(l);
        else if (k == "target") p.Target(l);
        else if (k == "trade") p.Trade(l);
        else if (k == "say") p.Say(l);
        else if (k == "prompt") p.Prompt(l);
        else if (k == "packet") p.Packet(l);
        else if (k == "party") p.Party(l);
        else if (k == "on") p.On(l);
        else if (k == "skill") p.Skill(l);
        else if (k == "dialog") p.Dialog(l);
        else if (k == "closedialog") p.CloseDialog(l);
        else if (k == "weather") p.Weather(l);
        else if (k == "sound") p.Sound(l);
        else if (k == "music") p.Music(l);
        else if (k == "war") p.War(l);
        else if (k == "death") p.Death(l);
        else if (k == "multi") p.Multi(l);
        else if (k == "teleport") p.Teleport(l);
        else if (k == "personal") p.Personal(l);
        else if (k == "pathfind") p.PathFind(l);
        else if (k == "follow") p.Follow(l);
        else l.Fail("unknown keyword '" + k + "'");
        // The option check runs only after the handler, because only the handler's Option calls
        // mark names as used.
        if (l.Error().empty()) {
            std::string unknown = l.UnknownOption();
            if (!unknown.empty()) l.Fail("'" + k + "' has no option '" + unknown + "'");
        }
        // The first bad line stops the parse, and the scenario is reset so the caller never sees a
        // partial one.
        if (!l.Error().empty()) {
            error = "line " + std::to_string(number) + ": " + l.Error();
            out = Scenario();
            return false;
        }
    }
    // Sorting after all lines lets the file list times in any order. The stable sort keeps file
    // order among equal times, so two say lines at=500 play in the order written.
    std::stable_sort(out.timed.begin(), out.timed.end(),
                     [](const ScenarioTimed& a, const ScenarioTimed& b) { return a.atMs < b.atMs; });
    std::stable_sort(out.messages.begin(), out.messages.end(),
                     [](const ScenarioMessage& a, const ScenarioMessage& b) { return a.atMs < b.atMs; });
    return true;
}

bool LoadScenario(const std::string& path, Scenario& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the world file " + path;
        return false;
    }
    std::stringstream s;
    s << in.rdbuf();
    // For example, "maps/town.txt" gives the folder "maps" and "town.txt" gives "", so layout
    // files are read from the world file's folder.
    const size_t slash = path.rfind('/');
    if (!ParseScenario(s.str(), out, error, slash == std::string::npos ? "" : path.substr(0, slash))) {
        // The error then reads as path, then line number, then the first fault.
        error = path + ": " + error;
        return false;
    }
    return true;
}

WalkPoint WalkPosition(const ScenarioMobile& m, int steps) {
    // With no walk the mobile keeps its spot and its own direction.
    if (m.walk <= 0) return {m.x, m.y, m.direction};
    // Directions east, south, west, north; each leg is walk steps long.
    static constexpr uint8_t kLegDirection[4] = {2, 4, 6, 0};
    static constexpr int kDx[4] = {1, 0, -1, 0}, kDy[4] = {0, 1, 0, -1};
    // A lap is four legs of walk steps each, and the step count wraps by laps. With walk 3 and
    // steps 7, along is 7: three steps east, three south, then one west, ending at (x + 2, y + 3)
    // facing 6.
    int lap = 4 * m.walk;
    int along = steps % lap;
    int x = m.x, y = m.y;
    for (int leg = 0; leg < 4; ++leg) {
        int n = along < m.walk ? along : m.walk;
        x += kDx[leg] * n;
        y += kDy[leg] * n;
        along -= n;
        if (along == 0) {
            // The last step taken sets the facing (the leg just walked, or the one before a
            // corner); before the first step it faces along the first leg.
            int last = n > 0 ? leg : (leg + 3) % 4;
            // With walk 3 and steps 12, along is 0 at leg 0, so last is leg 3 and the mobile
            // stands at its start facing 0; only step 0 itself faces along the first leg.
            if (steps == 0) last = 0;
            return {x, y, kLegDirection[last]};
        }
    }
    return {x, y, kLegDirection[3]};
}

}  // namespace shard
