// What the player says and types: speech (0xAD), echoed to the speaker and everyone else in
// the world, the banker's answer, text commands (0x12) with the skill-use answer, and the
// replies to text prompts (0x9A, 0xC2).
#include "Accounts.h"
#include "ServerPackets.h"
#include "Shard.h"
#include "ShardLog.h"
#include "ShardWorld.h"
#include "Speech.h"

#include <cstdlib>

namespace shard {

namespace {
constexpr uint8_t kSkillUseCommand = 36;
constexpr uint32_t kNoObject = 0xFFFFFFFF;
constexpr uint16_t kNoGraphic = 0xFFFF;
constexpr uint8_t kRegularType = 0;
constexpr uint16_t kSystemHue = 0x03B2, kSystemFont = 3;
constexpr const char* kSystemName = "System";
constexpr const char* kBankerName = "Banker";
constexpr const char* kBankerAnswer = "Your bank box holds 1000 gold.";

// The first decimal number of a text command ("%d %d"); false when it does not start with one.
bool LeadingNumber(const std::string& text, long& out) {
    // The first character must be a digit, so a sign or a leading space gives false before strtol
    // runs; the number must then end the text or be followed by a space. Example: "21 0" gives 21
    // and true, "21x" gives false, "-3" gives false.
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return end && (*end == 0 || *end == ' ');
}
}  // namespace

// Every route here is taken only by connections already in the world, so a speech or prompt packet
// before entry never reaches these handlers.
void Shard::RegisterSpeechHandlers() {
    AddRoute(0xAD, &Shard::OnSpeech, {Stage::InWorld});
    AddRoute(0x12, &Shard::OnTextCommand, {Stage::InWorld});
    AddRoute(0x9A, &Shard::OnPromptReply, {Stage::InWorld});
    AddRoute(0xC2, &Shard::OnUnicodePromptReply, {Stage::InWorld});
    AddRoute(0xB1, &Shard::OnDialogReply, {Stage::InWorld});
}

bool Shard::OnSpeech(Connection& c, PacketReader& r) {
    SpeechRequest s;
    std::string error;
    // The decoder wants the whole packet, id and length included, so the reader is rewound to its
    // start and every byte is taken as one block.
    r.Seek(0);
    const uint8_t* all = r.GetBytes(r.Size());
    // A null block means the reader could not hand out its own size in bytes; the log then says
    // "cut short" instead of the decoder's error.
    if (!all || !DecodeSpeechRequest(all, r.Size(), s, error)) {
        log_.Line("conn %u: bad 0xAD: %s", c.Id(), all ? error.c_str() : "cut short");
        return false;
    }
    log_.Line("conn %u: decoded 0xAD mode=%u hue=%u font=%u lang=%s keywords=%s text=%s", c.Id(), s.mode, s.hue,
              s.font, s.language.c_str(), s.keywordForm ? KeywordList(s.keywords).c_str() : "[]",
              LogQuoted(s.text).c_str());
    // Speech needs a played character for the echo's serial, body and name; a connection without
    // one fails the request.
    const Character* ch = PlayedCharacter(c);
    if (!ch) return false;
    SpeechLine echo;
    echo.serial = ch->serial;
    echo.graphic = ch->female ? kBodyFemale : kBodyMale;
    echo.type = s.mode;
    echo.hue = s.hue;
    echo.font = s.font;
    echo.name = ch->name;
    echo.text = s.text;
    // When the request named no language the echo keeps the language the SpeechLine starts with.
    if (!s.language.empty()) echo.language = s.language;
    Bytes packet = UnicodeSpeechPacket(echo);
    size_t heard = 0;
    // The echo goes to every connection in the world, the speaker's own included, so the speaker
    // sees its line come back; heard counts those connections.
    for (const auto& other : connections_)
        if (!other->Closing() && other->stage == Stage::InWorld) {
            other->Send(packet, log_);
            ++heard;
        }
    log_.Line("conn %u: speech of '%s' heard by %zu", c.Id(), ch->name.c_str(), heard);
    // The banker's answer follows the echo and goes only to the speaker, in the plain speech
    // packet, from no object and with the system hue and font.
    if (AsksBanker(s)) {
        SpeechLine answer;
        answer.serial = kNoObject;
        answer.graphic = kNoGraphic;
        answer.type = kRegularType;
        answer.hue = kSystemHue;
        answer.font = kSystemFont;
        answer.name = kBankerName;
        answer.text = kBankerAnswer;
        log_.Line("conn %u: the banker answers %s", c.Id(), LogQuoted(answer.text).c_str());
        c.Send(SpeechPacket(answer), log_);
    }
    return true;
}

bool Shard::OnTextCommand(Connection& c, PacketReader& r) {
    uint8_t type = r.Get8();
    if (r.Failed()) return false;
    size_t left = r.Remaining();
    // An empty remainder passes null with size zero; the text stops at the first zero byte or at
    // the end of the packet.
    std::string text(UpToZero(left ? r.GetBytes(left) : nullptr, left));
    log_.Line("conn %u: decoded 0x12 type=%u text=%s", c.Id(), type, LogQuoted(text).c_str());
    if (type != kSkillUseCommand) return true;
    long skill = -1;
    // A text that does not start with a number, or a number outside 0 to kSkillCount-1, is logged
    // and accepted without any answer.
    if (!LeadingNumber(text, skill) || skill < 0 || skill >= CreationRules::kSkillCount) {
        log_.Line("conn %u: skill use names no skill", c.Id());
        return true;
    }
    const Character* ch = PlayedCharacter(c);
    if (!ch) return false;
    // Every use raises the skill by a tenth, from the character's value (0 for a skill it has not).
    int tenths = 0;
    for (const SkillChoice& s : ch->skills)
        if (s.skill == skill) tenths = s.value * 10;
    // The connection's use counter for the skill is raised before it is added, so the first use
    // adds one. Example: a skill chosen at 50 gives 500 tenths, 501 after the first use and 502
    // after the second; a skill not chosen starts at 0.
    tenths += ++c.skillUses[static_cast<int>(skill)];
    // Capped so the 16-bit casts below stop at the ceiling instead of wrapping.
    if (tenths > 0xFFFF) tenths = 0xFFFF;
    log_.Line("conn %u: skill %ld used, now %d tenths", c.Id(), skill, tenths);
    // Value and base are sent equal; the lock is the one this connection recorded for the skill, 0
    // when it has none.
    c.Send(SkillUpdate(static_cast<uint16_t>(skill), static_cast<uint16_t>(tenths), static_cast<uint16_t>(tenths),
                       c.skillLocks.count(static_cast<int>(skill)) ? c.skillLocks[static_cast<int>(skill)] : uint8_t(0)),
           log_);
    return true;
}

bool Shard::OnPromptReply(Connection& c, PacketReader& r) {
    uint32_t serial = r.Get32(), id = r.Get32(), type = r.Get32();
    if (r.Failed()) return false;
    size_t left = r.Remaining();
    // The plain prompt reply carries serial, prompt id and type, then text up to a zero byte; it
    // is only logged.
    std::string text(UpToZero(left ? r.GetBytes(left) : nullptr, left));
    log_.Line("conn %u: decoded 0x9A serial=0x%08X id=0x%08X type=%u text=%s", c.Id(), serial, id, type,
              LogQuoted(text).c_str());
    return true;
}

bool Shard::OnUnicodePromptReply(Connection& c, PacketReader& r) {
    uint32_t serial = r.Get32(), id = r.Get32(), type = r.Get32();
    const uint8_t* language = r.GetBytes(4);
    if (r.Failed()) return false;
    size_t left = r.Remaining();
    // The Unicode reply's text is big-endian UTF-16 after a four-byte language field, turned into
    // UTF-8 for the log.
    std::string text = Utf16ToUtf8(left ? r.GetBytes(left) : nullptr, left, true);
    log_.Line("conn %u: decoded 0xC2 serial=0x%08X id=0x%08X type=%u lang=%s text=%s", c.Id(), serial, id, type,
              LanguageCode(language).c_str(), LogQuoted(text).c_str());
    return true;
}

void Shard::SendScenarioMessage(Connection& c, const ScenarioMessage& m) {
    // Every kind other than speech sends its one packet and returns; a message that reaches the
    // end of the method is sent as a speech line.
    if (m.kind == ScenarioMessage::Move) {
        ScenarioGroundItem item{};
        item.serial = m.serial;
        item.graphic = m.graphic;
        item.x = m.x;
        item.y = m.y;
        item.z = m.z;
        // A move resends the object as a ground item of amount 1 at its new place.
        item.amount = 1;
        log_.Line("conn %u: 0x%08X moves to %d,%d,%d", c.Id(), m.serial, m.x, m.y, m.z);
        c.Send(ObjectInfo(item), log_);
        return;
    }
    if (m.kind == ScenarioMessage::Teleport || m.kind == ScenarioMessage::Personal) {
        const Character* ch = PlayedCharacter(c);
        if (!ch) return;
        if (m.kind == ScenarioMessage::Personal) {
            log_.Line("conn %u: personal light %u", c.Id(), unsigned(m.level));
            c.Send(PersonalLight(ch->serial, m.level), log_);
            return;
        }
        // Placing also resets the expected walk sequence to 0, matching the client's restart after
        // the player update sent next.
        c.walk.Place(m.x, m.y, m.z, c.walk.Facing());
        log_.Line("conn %u: teleport to %d,%d,%d", c.Id(), m.x, m.y, m.z);
        c.Send(PlayerUpdate(ch->serial, ch->female ? kBodyFemale : kBodyMale, ch->skinHue, 0, m.x, m.y,
                            c.walk.Facing(), m.z),
               log_);
        return;
    }
    if (m.kind == ScenarioMessage::Raw) {
        // The first byte is logged as the packet id, so a raw message needs at least one byte; the
        // bytes are sent as they stand.
        log_.Line("conn %u: scenario packet 0x%02X (%zu bytes)", c.Id(), m.bytes[0], m.bytes.size());
        c.Send(m.bytes, log_);
        return;
    }
    if (m.kind == ScenarioMessage::Follow) {
        const Character* ch = PlayedCharacter(c);
        const uint32_t player = ch ? ch->serial : 0;
        log_.Line("conn %u: follow 0x%08X", c.Id(), m.serial);
        // Packet 0x15: the id, then the player's serial and the followed serial as four big-endian
        // bytes each, nine bytes in all; the player's serial is 0 when no character is played.
        std::vector<uint8_t> bytes = {0x15};
        for (uint32_t v : {player, m.serial})
            for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
        c.Send(bytes, log_);
        return;
    }
    if (m.kind == ScenarioMessage::Dialog) {
        log_.Line("conn %u: dialog id=%u serial=0x%08X at %d,%d with %zu texts", c.Id(), m.dialogId, m.serial, m.x, m.y,
                  m.texts.size());
        c.Send(DialogPacket(m.serial, m.dialogId, m.x, m.y, m.layout, m.texts), log_);
        return;
    }
    if (m.kind == ScenarioMessage::CloseDialog) {
        log_.Line("conn %u: close dialog id=%u button=%u", c.Id(), m.dialogId, m.button);
        c.Send(CloseDialogPacket(m.dialogId, m.button), log_);
        return;
    }
    if (m.kind == ScenarioMessage::Prompt) {
        log_.Line("conn %u: prompt id=0x%08X serial=0x%08X unicode=%d", c.Id(), m.promptId, m.serial, m.unicode ? 1 : 0);
        // A prompt carries the serial, the prompt id, type 0 and empty text; the Unicode form also
        // names the language "enu".
        c.Send(m.unicode ? UnicodePromptPacket(m.serial, m.promptId, 0, "enu", "") : PromptPacket(m.serial, m.promptId, 0, ""),
               log_);
        return;
    }
    SpeechLine s;
    s.serial = m.serial;
    s.type = m.type;
    s.hue = m.hue;
    s.font = m.font;
    s.text = m.text;
    const Character* ch = PlayedCharacter(c);
    // The speaker's name and body come from a scenario mobile with that serial first, then from
    // the played character when the serial is its own, and otherwise the line is from "System"
    // with no graphic.
    if (const ScenarioMobile* mobile = scenario_.FindMobile(m.serial)) {
        s.name = mobile->name;
        s.graphic = mobile->body;
    } else if (ch && ch->serial == m.serial) {
        s.name = ch->name;
        s.graphic = ch->female ? kBodyFemale : kBodyMale;
    } else {
        s.name = kSystemName;
        s.graphic = kNoGraphic;
    }
    log_.Line("conn %u: say from 0x%08X type=%u unicode=%d text=%s", c.Id(), m.serial, m.type, m.unicode ? 1 : 0,
              LogQuoted(m.text).c_str());
    c.Send(m.unicode ? UnicodeSpeechPacket(s) : SpeechPacket(s), log_);
}

}  // namespace shard
