// Incoming speech and localized messages: decoded through the packet reader, cleaned,
// routed by type and shown as barks; the journal gets every shown line.
#include "ui/IncomingText.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "lang/LanguageManager.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "render/DrawList.h"
#include "render/FontManager.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/TextManager.h"
#include "render/UnicodeFont.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "world/Obj.h"
#include "world/ObjectManager.h"

namespace IncomingText {
namespace {

// Fields before the text of each packet (body positions, after the length word).
constexpr size_t kSpeechHeader = 41;         // 0x1C: serial .. name
// Traced from the reads: 0x1C's 41 is ReadCommon's 11 bytes plus the 30-byte name. This one adds
// the 4-byte language to make 45.
constexpr size_t kUnicodeSpeechHeader = 45;  // 0xAE: serial .. language, name
// The 4-byte message number plus ReadCommon's 11 bytes and the 30-byte name gives 45.
constexpr size_t kLocalizedHeader = 45;      // 0xC1: serial .. number, name
// 11 common bytes, 4 for the number, 1 for the affix type, 30 for the name and 1024 for the affix
// text: 1070.
constexpr size_t kAffixHeader = 1070;        // 0xCC: serial .. affix field
constexpr size_t kMaxArguments = 1024;

// A bark's lines stand this far above the game window's bottom when no object carries them.
constexpr int kSystemBottomGap = 45;

// The set is allocated once and never freed, so it stays usable while other statics are being
// destroyed. Every ignore call reaches it through here.
std::unordered_set<uint32_t>& Ignored() {
    static auto* set = new std::unordered_set<uint32_t>();
    return *set;
}

uint32_t Now() {
    // A tick hook set on the gump manager takes precedence over the platform clock, so bark
    // lifetimes follow whatever clock the gump manager is given.
    if (auto tick = CGumpManager::Hooks().tickCount) return tick();
    return platform::GetClock().TickCount();
}

// C0 controls and DEL fail this test. Every value from 128 up passes, so accented and non-Latin
// characters are kept.
bool Printable(char16_t c) { return c >= 32 && c != 127; }

// 8-bit text up to a zero or the packet's end.
std::string ReadText8(CPacketReader& r) {
    // The text runs to the end of the packet, so it is bounded by the remaining bytes rather than
    // by a fixed field width.
    const size_t n = r.Remaining();
    const uint8_t* p = r.GetPointer(n);
    if (!p) return {};
    const size_t len = std::find(p, p + n, uint8_t(0)) - p;
    return std::string(reinterpret_cast<const char*>(p), len);
}

// UTF-16 up to a zero unit, the last whole unit, or `limit` units.
std::u16string ReadText16(CPacketReader& r, bool bigEndian, size_t limit) {
    // An odd trailing byte is left out. For example, 7 remaining bytes give 3 units.
    const size_t units = r.Remaining() / 2;
    const uint8_t* p = r.GetPointer(units * 2);
    std::u16string out;
    if (!p) return out;
    for (size_t i = 0; i < units && out.size() < limit; ++i) {
        // Each unit is built from two bytes in the order the caller asks for. 0xAE and 0xCC pass
        // big-endian, and 0xC1 passes little-endian.
        const char16_t c = bigEndian ? char16_t(p[2 * i] << 8 | p[2 * i + 1]) : char16_t(p[2 * i + 1] << 8 | p[2 * i]);
        if (c == 0) break;
        out += c;
    }
    return out;
}

// This read order (4+2+1+2+2 = 11 bytes) is the shared prefix that every header constant above
// counts.
void ReadCommon(CPacketReader& r, Message& m) {
    m.serial = r.Get32();
    m.graphic = r.Get16();
    m.type = r.Get8();
    m.hue = r.Get16();
    m.font = r.Get16();
}

bool LongEnough(CPacketReader& r, size_t header, const char* method) {
    // The check covers only the fixed fields. The warning prints header + 3, adding the id byte
    // and the length word in front of the body so it can be compared with the packet's full
    // length.
    if (r.BodySize() >= header) return true;
    ZNReport::warning("IncomingText::%s: the packet is %zu bytes, shorter than its %zu-byte header. ignored.\n", method,
                      r.Length(), header + 3);
    return false;
}

// An unknown font number falls back to the configured bark font instead of failing to draw.
int BarkFont(int font) { return FontExists(font) ? font : Config::BarkFontNumber; }

// The game-window rectangle a bark of this size takes over the object: centred on its bounds,
// its bottom 4 pixels below the object's top.
void PlaceOver(const CDynamicObj& obj, int w, int h, int* x, int* y) {
    // A contained object is placed by the object that holds it all, so text from an item inside a
    // container appears over the outermost holder.
    const CDynamicObj* outer = obj.Outermost();
    if (!outer) outer = &obj;
    int cx = 0, top = 0;
    if (!outer->bounds.Empty()) {
        cx = (outer->bounds.left + outer->bounds.right) / 2;
        top = outer->bounds.top;
    } else {
        // Objects with no drawn bounds yet use their screen centre as both the horizontal centre
        // and the top.
        outer->GetScreenCentre(&cx, &top);
    }
    *x = cx - CameraX() - w / 2;
    *y = top - CameraY() + 4 - h;
    *x = std::clamp(*x, 0, std::max(0, GameWindowWidth() - w));
    *y = std::clamp(*y, 0, std::max(0, GameWindowHeight() - h));
}

// Older barks of the same speaker (or older system barks) move up by the new one's height.
void LiftOlder(const CDynamicObj* speaker, int by) {
    for (CGump* g = CGumpManager::first; g; g = g->next) {
        // A null speaker matches only other speakerless barks, so system lines stack separately
        // from speech. Property windows are never lifted.
        if (!g->IsBarkGump() || g->IsItemPropGump() || g->object != speaker) continue;
        g->y -= by;
    }
}

CBarkGump* MakeBark(CDynamicObj* speaker, int w, int h, bool property = false) {
    // Empty text still gets a 1×1 frame, so AllocFrame never sees a zero size.
    w = std::max(w, 1);
    h = std::max(h, 1);
    int x = 0, y = 0;
    if (speaker) {
        PlaceOver(*speaker, w, h, &x, &y);
    } else {
        // A system bark sits at x 0 over the lower of the game window and the screen. For example,
        // a height of 480 and h 30 give y = 480 − 45 − 30 = 405.
        y = std::max(0, std::min(GameWindowHeight(), ScreenHeight()) - kSystemBottomGap - h);
    }
    // Lifting happens before the new gump exists, so only the older barks move up by its height.
    LiftOlder(speaker, h);
    CBarkGump* bark = property ? new (std::nothrow) CItemPropGump(x, y, speaker, w, h, uint32_t(BarkLifetime(h)), Now())
                               : new (std::nothrow) CBarkGump(x, y, speaker, w, h, uint32_t(BarkLifetime(h)), Now());
    if (!bark) return nullptr;
    // When the frame cannot be allocated, the gump is deleted before it is ever added, and the
    // caller gets null.
    if (!bark->AllocFrame(0, w, h)) {
        delete bark;
        return nullptr;
    }
    // The bark is drawn into its frame only after this returns, so the callers fill the pixels
    // after it is already listed.
    bark->AddGump(nullptr);
    bark->MarkForRedraw();
    return bark;
}

Surface FrameSurface(CGump& g) { return Surface{g.FramePixels(0), 0, g.frames[0].rowPitch, g.width, g.height}; }

CBarkGump* Bark8(CDynamicObj* speaker, std::string_view text, uint16_t hue, int font, int wrap) {
    font = BarkFont(font);
    const WrapInfo info = FontManager::CalcInfoWrap(font, text, wrap);
    CBarkGump* bark = MakeBark(speaker, info.width, info.height);
    if (bark) {
        const Surface s = FrameSurface(*bark);
        FontManager::DrawstringBuf(0, 0, font, hue, text, wrap, s, s.Bounds());
        // The bark keeps the exact text it drew.
        bark->text = std::string(text);
    }
    return bark;
}

CBarkGump* Bark16(CDynamicObj* speaker, std::u16string_view text, uint16_t hue, int wrap, bool property = false) {
    // Unicode barks ignore the message's font and are measured and drawn with the Unicode font.
    const UnicodeSize size = UnicodeCalcInfo(text.data(), text.size(), wrap);
    CBarkGump* bark = MakeBark(speaker, size.width, size.height, property);
    if (bark) {
        const Surface s = FrameSurface(*bark);
        uint16_t colour = HueColour(hue, 30);
        if (!colour) colour = 0x7FFF;
        DrawUnicodeWrapped(s, text, 0, 0, wrap, colour, s.Bounds());
        // The UTF-16 text is stored as UTF-8, the same form Bark8 stores.
        bark->text = ToUtf8(text);
    }
    return bark;
}

std::u16string Widen(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    // Each byte becomes the UTF-16 unit of the same value. The cast through uint8_t keeps bytes
    // above 127 from turning negative.
    for (char c : s) out += char16_t(uint8_t(c));
    return out;
}

void Speech(CClientSock&, CPacketReader& r) {  // 0x1C
    if (!LongEnough(r, kSpeechHeader, "Speech")) return;
    Message m;
    ReadCommon(r, m);
    m.name = r.GetText(30);
    m.text = ReadText8(r);
    // Any short read along the way marks the reader as failed. The message is dropped whole
    // instead of being shown half-read.
    if (r.Failed()) return;
    Show(std::move(m));
}

void UnicodeSpeech(CClientSock&, CPacketReader& r) {  // 0xAE
    if (!LongEnough(r, kUnicodeSpeechHeader, "UnicodeSpeech")) return;
    Message m;
    ReadCommon(r, m);
    r.Skip(4);  // language
    m.name = r.GetText(30);
    m.unicode = true;
    if (r.Remaining() % 2)
        ZNReport::warning("IncomingText::UnicodeSpeech: the text has an odd byte count; the last byte is dropped.\n");
    // The limit equals the whole remaining text, so only a zero unit or the end of the packet ends
    // it.
    m.text16 = ReadText16(r, true, r.Remaining() / 2);
    if (r.Failed()) return;
    Show(std::move(m));
}

void Localized(CClientSock&, CPacketReader& r) {  // 0xC1
    if (!LongEnough(r, kLocalizedHeader, "Localized")) return;
    Message m;
    ReadCommon(r, m);
    const int number = int(r.Get32());
    m.name = r.GetText(30);
    // The arguments are little-endian, unlike 0xCC's, and are capped at kMaxArguments units before
    // they are formatted.
    const std::u16string arguments = ReadText16(r, false, kMaxArguments);
    if (r.Failed()) return;
    m.unicode = true;
    m.text16 = LanguageManager::localizedMessage(number, arguments);
    Show(std::move(m));
}

void LocalizedAffix(CClientSock&, CPacketReader& r) {  // 0xCC
    if (!LongEnough(r, kAffixHeader, "LocalizedAffix")) return;
    Message m;
    ReadCommon(r, m);
    const int number = int(r.Get32());
    const int affixType = r.Get8();
    m.name = r.GetText(30);
    // The affix field is a fixed 1024 bytes. It is cleaned here, before LanguageManager joins it
    // to the message.
    const std::string affix = Clean(r.GetText(1024), kMaxText);
    const std::u16string arguments = ReadText16(r, true, kMaxArguments);
    if (r.Failed()) return;
    m.unicode = true;
    m.text16 = LanguageManager::addAffix(LanguageManager::localizedMessage(number, arguments), affix, affixType);
    // Affix types 2 and 3 are system messages: no speaker.
    if (affixType == 2 || affixType == 3) {
        // The 0xFFFFFFFF serial makes Show skip the object lookup, so the line goes to the system
        // area without a name prefix.
        m.serial = 0xFFFFFFFF;
        m.name.clear();
    }
    Show(std::move(m));
}

struct Handler {
    uint8_t id;
    void (*fn)(CClientSock&, CPacketReader&);
};

// This table is used by Dispatch. RegisterPackets installs the same four handlers with the packet
// manager.
constexpr Handler kHandlers[] = {
    {0x1C, Speech}, {0xAE, UnicodeSpeech}, {0xC1, Localized}, {0xCC, LocalizedAffix}};

// The template binds each handler at compile time, so it fits the manager's (context, socket,
// reader) signature without needing a closure.
template <void (*F)(CClientSock&, CPacketReader&)>
void Adapt(void*, CClientSock& from, CPacketReader& r) {
    F(from, r);
}

}  // namespace

Route RouteFor(int type, bool speakerShown) {
    // Types arrive as one byte, so everything from 10 to 255 is hidden as well. For example, type
    // 6 with a visible speaker gives Overhead.
    if (type == 1 || type == 5 || type >= 10) return Route::Hidden;
    return speakerShown ? Route::Overhead : Route::System;
}

std::string Clean(std::string_view text, size_t limit) {
    std::string out;
    for (char c : text) {
        // The limit counts kept characters, so dropped controls do not use up any of it.
        if (out.size() >= limit) break;
        // The uint8_t cast stops a signed char above 127 from reading as negative and being
        // dropped.
        if (Printable(uint8_t(c))) out += c;
    }
    return out;
}

std::u16string Clean(std::u16string_view text, size_t limit) {
    std::u16string out;
    for (char16_t c : text) {
        if (out.size() >= limit) break;
        if (Printable(c)) out += c;
    }
    return out;
}

Route Show(Message m) {
    m.name = Clean(m.name, kMaxName);
    if (m.unicode)
        m.text16 = Clean(m.text16, kMaxText);
    else
        m.text = Clean(m.text, kMaxText);
    // The speaker is null both for the no-speaker serial and for serials whose object is not
    // loaded.
    CDynamicObj* speaker = m.serial == 0xFFFFFFFF ? nullptr : CObjectManager::FindObject(m.serial);
    // An ignored or missing speaker does not hide the message. It demotes it to the system area,
    // where it is shown with its name prefix.
    const Route route = RouteFor(m.type, speaker && !IsIgnored(m.serial));
    if (route == Route::Hidden) return route;

    // The journal line names the speaker; a label reads as something seen.
    std::string prefix;
    if (m.type == 6)
        prefix = "You see: ";
    else if (!m.name.empty())
        prefix = m.name + ": ";
    // The journal records serial 0 when no object was found, even if the packet carried a serial.
    const uint32_t serial = speaker ? m.serial : 0;
    const int wrap = route == Route::Overhead ? kObjectWrap : kSystemWrap;
    CDynamicObj* over = route == Route::Overhead ? speaker : nullptr;
    if (m.unicode) {
        TextManager::AddJournalText(Widen(prefix) + m.text16, m.hue, serial, m.type);
        // Overhead barks leave out the prefix, since their position already shows who spoke.
        // System barks carry "Name: " or "You see: ".
        Bark16(over, route == Route::Overhead ? m.text16 : Widen(prefix) + m.text16, m.hue, wrap);
    } else {
        TextManager::AddJournalText(prefix + m.text, m.hue, serial, m.type);
        Bark8(over, route == Route::Overhead ? m.text : prefix + m.text, m.hue, m.font, wrap);
    }
    return route;
}

CBarkGump* ShowOverhead(CDynamicObj& speaker, std::string_view text, uint16_t hue, int font) {
    const std::string clean = Clean(text, kMaxText);
    // Direct calls go to the journal with type 0 and the speaker's serial, and they skip routing
    // and ignore checks.
    TextManager::AddJournalText(clean, hue, speaker.serial, 0);
    return Bark8(&speaker, clean, hue, font, kObjectWrap);
}

CBarkGump* ShowOverhead(CDynamicObj& speaker, std::u16string_view text, uint16_t hue) {
    const std::u16string clean = Clean(text, kMaxText);
    TextManager::AddJournalText(clean, hue, speaker.serial, 0);
    return Bark16(&speaker, clean, hue, kObjectWrap);
}

CBarkGump* ShowSystem(std::string_view text, uint16_t hue, int font) {
    const std::string clean = Clean(text, kMaxText);
    TextManager::AddJournalText(clean, hue, 0, 0);
    return Bark8(nullptr, clean, hue, font, kSystemWrap);
}

CBarkGump* ShowSystem(std::u16string_view text, uint16_t hue) {
    const std::u16string clean = Clean(text, kMaxText);
    TextManager::AddJournalText(clean, hue, 0, 0);
    return Bark16(nullptr, clean, hue, kSystemWrap);
}

CItemPropGump* ShowProperties(CDynamicObj& object, std::u16string_view text, uint16_t hue) {
    const std::u16string clean = Clean(text, kMaxText);
    // Property windows get no journal line. Passing true makes MakeBark build a CItemPropGump,
    // which is what makes the cast valid.
    return static_cast<CItemPropGump*>(Bark16(&object, clean, hue, kObjectWrap, true));
}

void SetIgnored(uint32_t serial, bool ignored) {
    // Inserting an existing serial or erasing an absent one has no effect.
    if (ignored)
        Ignored().insert(serial);
    else
        Ignored().erase(serial);
}
bool IsIgnored(uint32_t serial) { return Ignored().count(serial) != 0; }
void ClearIgnored() { Ignored().clear(); }

void RegisterPackets() {
    PacketManager::RegisterHandler(0x1C, Adapt<Speech>);
    PacketManager::RegisterHandler(0xAE, Adapt<UnicodeSpeech>);
    PacketManager::RegisterHandler(0xC1, Adapt<Localized>);
    PacketManager::RegisterHandler(0xCC, Adapt<LocalizedAffix>);
}

bool Dispatch(CClientSock& from, CPacketReader& packet) {
    // An empty packet is rejected before its id is read.
    if (packet.Length() == 0) return false;
    for (const Handler& h : kHandlers)
        if (h.id == packet.Id()) {
            h.fn(from, packet);
            return true;
        }
    return false;
}

}  // namespace IncomingText
