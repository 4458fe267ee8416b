// The world snapshot: the object manager's server objects as sorted text lines.
#include "app/WorldDump.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "platform/FileSystem.h"
#include "world/ObjectManager.h"

namespace WorldDump {

namespace {

// More objects than a client ever holds: a list that long is a broken list.
constexpr int kWalkGuard = 10000000;

void Append(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n > 0) out.append(line, std::min<size_t>(size_t(n), sizeof line - 1));
}

// The player once the world is entered. Before that the object manager holds a placeholder
// of serial 0, which is no player and is left out of the snapshot.
const CPlayerMobile* EnteredPlayer() {
    const CPlayerMobile* p = CObjectManager::player;
    return p && p->serial != 0 ? p : nullptr;
}

void AppendObject(std::string& out, const CDynamicObj& d) {
    const char* kind = d.IsPlayer() ? "player" : d.IsMobile() ? "mobile" : "item";
    // A layer is written only for an object worn on it; -1 otherwise, as the stale layer of
    // an item taken off means nothing.
    int layer = d.IsWorn() ? int(d.layer) : -1;
    Append(out,
           "serial=0x%08X kind=%s graphic=0x%04X x=%d y=%d z=%d hue=0x%04X amount=%u container=0x%08X layer=%d "
           "flags=0x%02X",
           d.serial, kind, unsigned(d.graphic), int(d.x), int(d.y), int(d.z), unsigned(d.hue), unsigned(d.amount),
           d.owner ? d.owner->serial : 0u, layer, unsigned(d.serverFlags));
    if (d.IsMobile()) {
        const auto& m = static_cast<const CMobile&>(d);
        Append(out, " direction=%d notoriety=%d", m.Direction(), int(m.notoriety));
    }
    out += '\n';
}

}  // namespace

std::string Format(int* objects, uint64_t ticks) {
    std::vector<const CDynamicObj*> list;
    const CPlayerMobile* player = EnteredPlayer();
    int guard = 0;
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
        if (d == CObjectManager::player && !player) continue;
        list.push_back(d);
    }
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
    Append(out, "light=%d\nseason=%d\nticks=%llu\nobjects=%zu\n", CObjectManager::globalLight,
           CObjectManager::season, static_cast<unsigned long long>(ticks), list.size());
    for (const CDynamicObj* d : list) AppendObject(out, *d);
    if (objects) *objects = int(list.size());
    return out;
}

int Write(const std::string& path, uint64_t ticks) {
    int objects = 0;
    std::string text = Format(&objects, ticks);
    return platform::WriteFileAtomically(path, text, false) == platform::FileResult::Ok ? objects : -1;
}

}  // namespace WorldDump
