// The interface packets and their registration.
#include "ui/InterfacePackets.h"

#include <new>

#include "core/Config.h"
#include "core/ZNReport.h"
#include "lang/LanguageManager.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "ui/CourseGump.h"
#include "ui/GeneralInfoUi.h"
#include "ui/GumpKinds.h"
#include "ui/GumpManager.h"
#include "ui/IncomingText.h"
#include "ui/MenuGump.h"
#include "ui/PaperdollGump.h"
#include "ui/ShopGump.h"
#include "ui/SkillGump.h"
#include "world/ObjectManager.h"
#include "world/Skills.h"

namespace InterfacePackets {
namespace {

// This is the 0xBF sub-command number handed to the general-info registry.
constexpr uint16_t kPropertiesSub = 16;
// These are the entry values that mark an 8-bit text argument, the end of the list, and the end of
// the list with the window kept.
constexpr int32_t kTextEntry = -3, kEnd = -1, kEndAndStay = -4;

template <void (*F)(CClientSock&, CPacketReader&)>
void Adapt(void*, CClientSock& from, CPacketReader& r) {
    F(from, r);
}

// The skill tables read the whole packet. Their hooks, set in RegisterPackets, open or refresh the
// windows.
void SkillsPacket(CClientSock&, CPacketReader& r) { Skills::Handle(r); }  // 0x3A

void RegionDescription(CClientSock&, CPacketReader&) {}  // 0x57: read and dropped

std::u16string Widen(const std::string& text) {
    std::u16string out;
    for (char c : text) out.push_back(char16_t(uint8_t(c)));
    return out;
}

}  // namespace

void OpenOrRaiseSkillsWindow() {
    for (CGump* g = CGumpManager::first; g; g = g->next)
        if (g->IsSkillGump() && !static_cast<CSkillGump*>(g)->separate) {
            g->BringToFront(false);
            if (g->minimized) g->Restore();
            g->KeepOnScreen();
            return;
        }
    // When allocation fails, no window opens and nothing is reported.
    if (CGump* g = new (std::nothrow) CSkillGump(kSkillsWindowX, kSkillsWindowY)) g->AddGump(nullptr);
}

void OpenSeparateSkillsWindow(const Skills::List& list) {
    if (CGump* g = new (std::nothrow) CSkillGump(kSkillsWindowX, kSkillsWindowY, &list)) g->AddGump(nullptr);
}

bool PropertyText(CPacketReader& r, uint32_t* serial, std::u16string* text, bool* stays) {
    *serial = r.Get32();
    // The message number is read before the entries. A body too short for these 8 bytes fails
    // right here.
    const int number = int(r.Get32());
    if (r.Failed()) return false;
    *stays = false;
    std::u16string arguments;
    size_t count = 0;
    // The list ends with -1 or -4, or with the packet.
    while (r.Remaining() >= 6) {
        const int32_t entry = int32_t(r.Get32());
        const uint16_t value = r.Get16();
        if (entry == kEnd) break;
        if (entry == kEndAndStay) {
            *stays = true;
            break;
        }
        std::u16string argument;
        if (entry == kTextEntry) {
            // The text is 8-bit, `value` bytes long.
            const uint8_t* bytes = r.GetPointer(value);
            // A text length longer than the remaining bytes fails the whole body.
            if (!bytes) return false;
            std::string narrow(reinterpret_cast<const char*>(bytes), value);
            if (size_t zero = narrow.find('\0'); zero != std::string::npos) narrow.resize(zero);
            argument = Widen(narrow);
        } else {
            // Another entry names a localized text that takes its value.
            argument = LanguageManager::formatLocalized(LanguageManager::getLocalizedString(entry),
                                                        Widen(std::to_string(value)), entry);
        }
        // Arguments are joined with tabs, none before the first. For example, "sword" then "5"
        // gives "sword\t5".
        if (count++) arguments += u'\t';
        arguments += argument;
    }
    if (r.Failed()) return false;
    *text = LanguageManager::localizedMessage(number, arguments);
    return true;
}

void ItemProperties(CClientSock&, CPacketReader& r) {
    uint32_t serial = 0;
    std::u16string text;
    bool stays = false;
    if (!PropertyText(r, &serial, &text, &stays)) {
        ZNReport::warning("InterfacePackets: an item property packet of %zu bytes is bad; it is dropped.\n",
                          r.Length());
        return;
    }
    CDynamicObj* object = CObjectManager::FindObject(serial);
    if (!object) return;
    GumpCursor walk(CGumpManager::first);
    while (CGump* g = walk.next) {
        // The next gump is saved before g is deleted, so the walk never reads a destroyed gump's
        // link.
        walk.next = g->next;
        // Any property windows already over this object are removed first, so one packet leaves
        // one window.
        if (g->IsItemPropGump() && g->object == object) delete g;
    }
    // A list that ended with -4 sets expires to false, so the window stays until it is replaced or
    // closed.
    if (CItemPropGump* g = IncomingText::ShowProperties(*object, text, kPropertyHue)) g->expires = !stays;
}

void RegisterPackets() {
    PacketManager::RegisterHandler(0x3A, Adapt<SkillsPacket>);
    PacketManager::RegisterHandler(0x3B, Adapt<ShopPackets::BuyState>);
    PacketManager::RegisterHandler(0x9E, Adapt<ShopPackets::SellList>);
    PacketManager::RegisterHandler(0x7C, Adapt<MenuPackets::Menu>);
    PacketManager::RegisterHandler(0x90, Adapt<CoursePackets::MapDisplay>);
    PacketManager::RegisterHandler(0x56, Adapt<CoursePackets::MapPins>);
    PacketManager::RegisterHandler(0x57, Adapt<RegionDescription>);
    // Property packets come in through the general-info packet and are routed here by sub-command,
    // so they are not registered by packet id.
    UiGeneralInfo::Register(kPropertiesSub, ItemProperties);
    Skills::Hooks hooks;
    // Skill change reports appear as system barks in the configured bark font and go to the
    // journal as well.
    hooks.report = [](const std::string& text, uint16_t hue) {
        IncomingText::ShowSystem(text, hue, Config::BarkFontNumber);
    };
    hooks.openOrRaiseWindow = [] { OpenOrRaiseSkillsWindow(); };
    hooks.openSeparateWindow = OpenSeparateSkillsWindow;
    hooks.changed = CSkillGump::RefreshAll;
    // The paperdoll's skills button asks for the window; the list that answers opens it.
    PaperdollWindows::skillsRequested = Skills::RequestWindow;
    Skills::SetHooks(std::move(hooks));
}

}  // namespace InterfacePackets
