// The world snapshot: the object manager's server objects as sorted text lines.
#include "app/WorldDump.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>
#include <vector>

#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "platform/FileSystem.h"
#include "ui/MapGump.h"
#include "ui/Targeting.h"
#include "ui/Gump.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/GumpWidgets.h"
#include "ui/HtmlBox.h"
#include "ui/ProfileGump.h"
#include "ui/SkillGump.h"
#include "ui/TextGump.h"
#include "ui/WeatherManager.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "render/TextManager.h"
#include "render/UnicodeFont.h"
#include "world/Effects.h"
#include "world/MultiManager.h"
#include "world/ObjectManager.h"

namespace WorldDump {

namespace {

// More objects than a client ever holds: a list that long is a broken list.
constexpr int kWalkGuard = 10000000;

// The format attribute lets the compiler check each call's arguments against its format string.
void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the full length even when the buffer is short, so a 300-character line
    // gives n = 300 but only 255 characters are appended.
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // A negative result (an encoding error) or an empty line appends nothing.
    if (n > 0) out.append(line, std::min<size_t>(size_t(n), sizeof line - 1));
}

// The player once the world is entered. Before that the object manager holds a placeholder
// of serial 0, which is no player and is left out of the snapshot.
const CPlayerMobile* EnteredPlayer() {
    const CPlayerMobile* p = CObjectManager::player;
    return p && p->serial != 0 ? p : nullptr;
}

void AppendObject(std::string& out, const CDynamicObj& d) {
    // IsPlayer is tested first so a player reads "player" rather than "mobile".
    const char* kind = d.IsPlayer() ? "player" : d.IsMobile() ? "mobile" : "item";
    // A layer is written only for an object worn on it; -1 otherwise, as the stale layer of
    // an item taken off means nothing.
    int layer = d.IsWorn() ? int(d.layer) : -1;
    // container is the owner's serial, or 0 for an object with no owner.
    Append(out,
           "serial=0x%08X kind=%s graphic=0x%04X x=%d y=%d z=%d hue=0x%04X amount=%u container=0x%08X layer=%d "
           "flags=0x%02X",
           d.serial, kind, unsigned(d.graphic), int(d.x), int(d.y), int(d.z), unsigned(d.hue), unsigned(d.amount),
           d.owner ? d.owner->serial : 0u, layer, unsigned(d.serverFlags));
    if (d.IsMobile()) {
        const auto& m = static_cast<const CMobile&>(d);
        Append(out, " direction=%d notoriety=%d", m.Direction(), int(m.notoriety));
    }
    if (const MultiData* multi = d.multiData) {
        int shown = 0;
        // Components whose object is unplaced are not counted: 10 components with 3 unplaced give
        // shown=7.
        for (const MultiComponent& c : multi->components) shown += c.obj->unplaced ? 0 : 1;
        Append(out, " multi=%u components=%zu shown=%d radius=%d", unsigned(multi->multiId), multi->components.size(),
               shown, multi->radius);
    }
    out += '\n';
}

}  // namespace

std::string GumpClassName(const CGump& g) {
    // typeid of a reference to a polymorphic gump names its dynamic class, not CGump.
    const char* mangled = typeid(g).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // When demangling fails the mangled name is kept.
    std::string name = status == 0 && plain ? plain : mangled;
    // Frees the buffer the demangler allocated; freeing null does nothing.
    std::free(plain);
    // Everything up to the last "::" is dropped, so a::b::CFoo gives CFoo.
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

namespace {

// A text as one token of a line: quoted, with quotes, backslashes and line breaks escaped.
void AppendQuoted(std::string& out, const std::string& text) {
    // a"b becomes "a\"b", and both \r and \n become the two characters \n, so one token never
    // spans lines.
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n' || c == '\r') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    out += '"';
}

// The texts a gump shows: labels, text fields (a masked one as stars), list-row columns,
// the waiting box's message unless a child label shows it; children that are hidden are
// left out with everything under them.
void CollectTexts(const CGump& g, std::vector<std::string>& texts, int depth) {
    // Deeper than 64 levels nothing more is collected.
    if (depth > 64) return;
    // Only the first matching kind is handled; the order of these tests decides which kind a gump
    // counts as.
    if (auto* label = dynamic_cast<const CLabelGump*>(&g)) {
        if (!label->Text().empty()) texts.push_back(label->Text());
    } else if (auto* entry = dynamic_cast<const CTextEntryGump*>(&g)) {
        // A masked field holding "abc" gives "***": its length shows, its text does not.
        texts.push_back(entry->masked ? std::string(entry->Text().size(), '*') : entry->Text());
    } else if (auto* row = dynamic_cast<const CListRowGump*>(&g)) {
        for (const std::string& column : row->columns)
            if (!column.empty()) texts.push_back(column);
    } else if (auto* bark = dynamic_cast<const CBarkGump*>(&g)) {
        if (!bark->text.empty()) texts.push_back(bark->text);
    } else if (auto* journal = dynamic_cast<const CTextGump*>(&g)) {
        // Only the lines the journal reports as visible are taken.
        for (const std::string& line : journal->VisibleTexts()) texts.push_back(line);
        return;  // its buttons and thumb show no text
    } else if (auto* skills = dynamic_cast<const CSkillGump*>(&g)) {
        for (const std::string& line : skills->VisibleTexts()) texts.push_back(line);
        for (const CGump* c = g.firstChild; c; c = c->next)
            if (auto* field = dynamic_cast<const CTextEntryGump*>(c)) texts.push_back("rename=" + field->Text());
        return;  // its buttons show no text
    } else if (auto* html = dynamic_cast<const HTMLBox*>(&g)) {
        std::u16string words;
        // The pieces are joined with single spaces and the whole converted to UTF-8.
        for (const HTMLBox::Piece& p : html->Pieces()) words += (words.empty() ? u"" : u" ") + p.text;
        if (!words.empty()) texts.push_back(ToUtf8(words));
        return;  // its scroll bar shows no text
    } else if (auto* profile = dynamic_cast<const CProfileTextGump*>(&g)) {
        texts.push_back(ToUtf8(profile->Text()));
    } else if (auto* waiting = dynamic_cast<const CWaitingGump*>(&g)) {
        bool labelled = false;
        // Any label child, shown or hidden, counts, and then the message is left out.
        for (const CGump* c = g.firstChild; c && !labelled; c = c->next)
            labelled = dynamic_cast<const CLabelGump*>(c) != nullptr;
        if (!labelled && !waiting->text.empty()) texts.push_back(waiting->text);
    }
    // In the order the children were added (the last child is the bottom one).
    int guard = 0;
    // Walking from the last child back to the first gives the order of adding; the guard stops
    // after 100000 children.
    for (const CGump* c = g.lastChild; c && ++guard < 100000; c = c->previous) {
        // An invalid child ends the walk, leaving out its remaining siblings.
        if (!ZN_VALID_OBJECT(c)) break;
        // Children on page 0 show on every page; the others only on the gump's current page.
        if (c->visible && (c->page == 0 || c->page == g.page)) CollectTexts(*c, texts, depth + 1);
    }
}

bool Holds(const CGump* outer, const CGump* inner) {
    // True when outer is inner or one of its parents within 1000 steps; a null inner gives false.
    for (int guard = 0; inner && guard < 1000; inner = inner->parent, ++guard)
        if (inner == outer) return true;
    return false;
}

}  // namespace

std::string FormatGumps() {
    std::string out;
    const CGump* focus = CGumpManager::focus;
    const CGump* modal = CGumpManager::modal;
    // focus and modal are named by class, or "none" when null or invalid.
    out += "focus=" + (focus && ZN_VALID_OBJECT(focus) ? GumpClassName(*focus) : std::string("none")) + "\n";
    out += "modal=" + (modal && ZN_VALID_OBJECT(modal) ? GumpClassName(*modal) : std::string("none")) + "\n";
    int guard = 0;
    // From the last gump back through previous, one line per gump; an invalid gump cuts the list
    // there.
    for (const CGump* g = CGumpManager::last; g && ++guard < kWalkGuard; g = g->previous) {
        if (!ZN_VALID_OBJECT(g)) {
            ZNReport::error("WorldDump::FormatGumps: a gump in the list is not valid; the list is cut.\n");
            break;
        }
        out += "gump=" + GumpClassName(*g) + " type=";
        // A gump with no name writes "".
        AppendQuoted(out, g->name ? g->name : "");
        const Rect r = g->ScreenRect();
        // focus=1 when the focused gump is this gump or lies inside it; modal=1 only for the modal
        // gump itself.
        Append(out, " x=%d y=%d w=%d h=%d serial=0x%08X minimized=%d visible=%d focus=%d modal=%d texts=", r.left,
               r.top, r.Width(), r.Height(), g->object ? g->object->serial : 0u, g->minimized ? 1 : 0, g->visible ? 1 : 0,
               Holds(g, focus) ? 1 : 0, g == modal ? 1 : 0);
        std::vector<std::string> texts;
        CollectTexts(*g, texts, 0);
        std::string joined;
        // Texts are joined with |, so two texts a and b give a|b.
        for (size_t i = 0; i < texts.size(); ++i) joined += (i ? "|" : "") + texts[i];
        AppendQuoted(out, joined);
        out += '\n';
    }
    return out;
}

std::string FormatJournal(size_t lines) {
    const auto& entries = TextManager::Entries();
    // With 50 entries and lines = 20 the last 20 (from index 30) are taken; with fewer entries
    // than lines all of them are.
    const size_t first = entries.size() > lines ? entries.size() - lines : 0;
    std::vector<std::string> texts;
    for (size_t i = first; i < entries.size(); ++i) texts.push_back(JournalText(entries[i]));
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i) joined += (i ? "|" : "") + texts[i];
    std::string out = "journal=";
    AppendQuoted(out, joined);
    return out + "\n";
}

std::string Format(int* objects, uint64_t ticks) {
    std::vector<const CDynamicObj*> list;
    const CPlayerMobile* player = EnteredPlayer();
    int guard = 0;
    // The walk stops at an invalid object or after kWalkGuard objects, keeping what was gathered
    // so far.
    for (CObj* o = CObjectManager::dynamicList.head; o; o = CObjectManager::dynamicList.Next(o)) {
        auto* d = static_cast<const CDynamicObj*>(o);
        if (!ZN_VALID_OBJECT(d)) {
            ZNReport::error(
                "WorldDump::Format: either pointer 'pObj' is not valid, or the data it points to is not valid. "
                "ending the walk.\n");
            break;
        }
        if (++guard > kWalkGuard) {
            ZNReport::error("WorldDump::Format: the object list does not end; the snapshot is cut.\n");
            break;
        }
        // Only the serial-0 placeholder player is left out; every other object is kept.
        if (d == CObjectManager::player && !player) continue;
        list.push_back(d);
    }
    // Sorted by serial; the stable sort keeps list order among equal serials.
    std::stable_sort(list.begin(), list.end(),
                     [](const CDynamicObj* a, const CDynamicObj* b) { return a->serial < b->serial; });

    std::string out = "# world snapshot\n";
    if (player) {
        Append(out, "player=0x%08X hits=%d maxhits=%d mana=%d maxmana=%d stamina=%d maxstamina=%d\n", player->serial,
               int(player->hits), int(player->maxHits), int(player->mana), int(player->maxMana), int(player->stamina),
               int(player->maxStamina));
    } else {
        out += "player=none\n";
    }
    // objects counts the listed objects, the placeholder excluded.
    Append(out, "light=%d\nseason=%d\nticks=%llu\nobjects=%zu\n", CObjectManager::globalLight,
           CObjectManager::season, static_cast<unsigned long long>(ticks), list.size());
    Append(out, "targeting=%d cursor=0x%08X target_type=%d target_flags=%d\n", Targeting::Active() ? 1 : 0,
           Targeting::CursorId(), int(Targeting::TargetType()), int(Targeting::TargetFlags()));
    {
        // The multi placement preview's pieces and where the first one stands.
        const ObjList& preview = CObjectManager::previewList;
        const CObj* first = preview.head;
        // Without pieces the first position is written as 0,0,0.
        Append(out, "preview=%d first=%d,%d,%d\n", int(preview.count), first ? first->x : 0, first ? first->y : 0,
               first ? first->z : 0);
    }
    // 0 when nothing is being dragged.
    Append(out, "drag=0x%08X\n", CDragGump::current ? CDragGump::current->serial : 0u);
    Append(out, "effects=%d made=%d most=%d\n", Effects::Count(), Effects::MadeCount(), Effects::MostAtOnce());
    Append(out, "weather=%d intensity=%d target=%d particles=%d weather_season=%d temperature=%d\n", WeatherManager::Kind(),
           WeatherManager::Intensity(), WeatherManager::Target(), WeatherManager::ParticleCount(),
           WeatherManager::Season(), WeatherManager::Temperature());
    Append(out, "music=%d\nfading=%d\n", MusicManager::CurrentSong(), MusicManager::Fading() ? 1 : 0);
    // The sounds started last: number@capture frame, channel, volume and pan.
    out += "sounds=";
    // Each sound adds " sound@frame/cChannel/vVolume/pPan", e.g. " 12@480/c2/v100/p0".
    for (const SoundManager::Started& s : SoundManager::RecentSounds())
        Append(out, " %d@%llu/c%d/v%d/p%d", s.sound, static_cast<unsigned long long>(s.frame), s.channel, s.volume,
               s.pan);
    Append(out, "\nambient=%d ambient_fading=%d\n", SoundManager::AmbientSound(), SoundManager::FadingAmbientSound());
    // The journal and gump lines come before the object lines.
    out += FormatJournal();
    out += FormatGumps();
    for (const CDynamicObj* d : list) AppendObject(out, *d);
    // The count is written only when objects is non-null.
    if (objects) *objects = int(list.size());
    return out;
}

// The snapshot is formatted in full before the file is written.
int Write(const std::string& path, uint64_t ticks) {
    int objects = 0;
    std::string text = Format(&objects, ticks);
    // The object count on success, -1 when the file could not be written.
    return platform::WriteFileAtomically(path, text, false) == platform::FileResult::Ok ? objects : -1;
}

}  // namespace WorldDump
