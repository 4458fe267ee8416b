// The targeting cursor: the server asks the player to choose an object or a location
// (0x6C); the choice, or a cancel, goes back in the same layout. The last target is kept
// for the macro that repeats it.
#pragma once
#include <cstdint>
#include <functional>

class CDrawItem;

namespace Targeting {

enum Type : uint8_t { kObject = 0, kLocation = 1 };
enum Flags : uint8_t { kNeutral = 0, kHarmful = 1, kBeneficial = 2 };
enum LastKind : uint8_t { kNone = 0, kSerial = 1, kLand = 2, kStatic = 3 };

struct LastTarget {
    LastKind kind = kNone;
    uint32_t serial = 0;
    int x = 0, y = 0, z = 0;
    uint16_t graphic = 0;
};

// What runs with the chosen object (land, static or server object; null for nothing).
using Routine = std::function<void(CDrawItem* chosen)>;

void startup();
void shutdown();
// Registers the handler of the server's 0x6C.
void RegisterPackets();

// Enters targeting for a server request: a type or flags byte out of range counts as 0; a
// request while one is active answers the old one as cancelled first.
void Begin(uint8_t type, uint32_t cursorId, uint8_t flags);
// Enters targeting with a routine of the client's own (no answer goes to the server).
void BeginLocal(uint8_t type, Routine routine);

bool Active();
uint8_t TargetType();
uint32_t CursorId();
uint8_t TargetFlags();
// Runs the response routine with the choice and ends targeting.
void Choose(CDrawItem* chosen);
// The server's answer for a choice (the routine a server request installs).
void SendResponse(CDrawItem* chosen);
// Answers the server's request as cancelled (x and y 0xFFFF) and ends targeting; a local
// targeting just ends.
void Cancel();
// Leaves targeting without an answer.
void End();
const LastTarget& Last();
// Clears the flags byte (a criminal warning answers with neutral flags).
void ClearFlags();

}  // namespace Targeting
