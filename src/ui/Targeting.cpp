// The targeting cursor and its answers.
#include "ui/Targeting.h"

#include "core/MemoryManager.h"
#include "core/ZNReport.h"
#include "net/ClientRequests.h"
#include "net/ClientSock.h"
#include "net/PacketManager.h"
#include "net/PacketReader.h"
#include "render/DrawList.h"
#include "ui/MouseManager.h"
#include "world/DrawItem.h"
#include "world/Mobile.h"
#include "world/MultiManager.h"
#include "world/Obj.h"

namespace {

// The single targeting state behind every Targeting function: active and fromServer decide whether
// Cancel must answer the server, routine is what Choose runs, and last survives End so the repeat
// macro can read it.
struct State {
    bool active = false;
    bool fromServer = false;
    uint8_t type = 0;
    uint32_t cursorId = 0;
    uint8_t flags = 0;
    Targeting::Routine routine;
    Targeting::LastTarget last;
};

// Built on first use and never deleted here, so it stays usable however late it is reached;
// startup and shutdown reset it by assigning a fresh State rather than replacing the object.
State& S() {
    static State* s = new State();
    return *s;
}

// Reads the type byte, the cursor id and the flags byte; a packet too short for them leaves the
// reader failed and no targeting starts.
void OnTargetRequest(void*, CClientSock&, CPacketReader& r) {  // 0x6C
    const uint8_t type = r.Get8();
    const uint32_t cursorId = r.Get32();
    const uint8_t flags = r.Get8();
    if (r.Failed()) {
        ZNReport::warning("Targeting: a target request of %u bytes is too short; ignored.\n", unsigned(r.Length()));
        return;
    }
    Targeting::Begin(type, cursorId, flags);
}

// The multi placement cursor: a target request whose choice shows the multi at the cursor.
// Bytes 7-17 are unused; the z offset is signed.
void OnMultiPlacement(void*, CClientSock&, CPacketReader& r) {  // 0x99
    const uint8_t type = r.Get8();
    const uint32_t cursorId = r.Get32();
    const uint8_t flags = r.Get8();
    r.Skip(11);
    const uint16_t multiId = r.Get16();
    // Each offset is read unsigned and reinterpreted as signed 16 bits, so 0xFFFF gives -1.
    const int xOffset = int16_t(r.Get16()), yOffset = int16_t(r.Get16()), zOffset = int16_t(r.Get16());
    if (r.Failed()) {
        ZNReport::warning("Targeting: a multi placement request of %u bytes is too short; ignored.\n",
                          unsigned(r.Length()));
        return;
    }
    // Begin comes before the preview because cancelling an earlier targeting runs End, which
    // clears the preview; the other order would wipe the new multi at once.
    Targeting::Begin(type, cursorId, flags);
    if (!MultiManager::BuildPreview(multiId, xOffset, yOffset, zOffset))
        ZNReport::warning("Targeting: multi %u has no record; placing without a preview.\n", unsigned(multiId));
}

}  // namespace

void Targeting::startup() {
    State& s = S();
    s = State();
}

void Targeting::shutdown() {
    // Drops the highlight before resetting, since End is not called here.
    SetTargetHighlight(0);
    S() = State();
}

void Targeting::RegisterPackets() {
    PacketManager::RegisterHandler(0x6C, OnTargetRequest);
    PacketManager::RegisterHandler(0x99, OnMultiPlacement);
}

void Targeting::Begin(uint8_t type, uint32_t cursorId, uint8_t flags) {
    State& s = S();
    // A server targeting still open gets its cancel answer under its own cursor id before the new
    // id overwrites it.
    if (s.active) Cancel();
    // Out-of-range values are narrowed: type 5 becomes kObject, flags 3 becomes kNeutral.
    if (type > kLocation) type = kObject;
    if (flags > kBeneficial) flags = kNeutral;
    s.active = true;
    s.fromServer = true;
    s.type = type;
    s.cursorId = cursorId;
    s.flags = flags;
    s.routine = SendResponse;
    MouseManager::SetCursorShape(MouseManager::kTarget);
}

void Targeting::BeginLocal(uint8_t type, Routine routine) {
    State& s = S();
    if (s.active) Cancel();
    s.active = true;
    s.fromServer = false;
    s.type = type > kLocation ? kObject : type;
    s.cursorId = 0;
    s.flags = 0;
    s.routine = std::move(routine);
    MouseManager::SetCursorShape(MouseManager::kTarget);
}

bool Targeting::Active() { return S().active; }
uint8_t Targeting::TargetType() { return S().type; }
uint32_t Targeting::CursorId() { return S().cursorId; }
uint8_t Targeting::TargetFlags() { return S().flags; }
void Targeting::ClearFlags() { S().flags = 0; }
const Targeting::LastTarget& Targeting::Last() { return S().last; }

void Targeting::Choose(CDrawItem* chosen) {
    State& s = S();
    if (!s.active) return;
    // The routine is taken out and the state made inactive before it runs, so a routine that calls
    // Begin or BeginLocal sends no cancel for this targeting and its new routine is not
    // overwritten; End then runs only if nothing new started.
    Routine routine = std::move(s.routine);
    s.routine = nullptr;
    s.active = false;
    if (routine) routine(chosen);
    // The routine may have started a new targeting of its own.
    if (!s.active) End();
}

void Targeting::SendResponse(CDrawItem* chosen) {
    State& s = S();
    // A null or invalid choice sends nothing; Choose still ends targeting afterwards, so the
    // server gets no answer at all.
    if (!chosen || !ZN_VALID_OBJECT(chosen)) return;
    LastTarget t;
    uint8_t type = kLocation;
    uint32_t serial = 0;
    uint16_t graphic = 0;
    t.x = chosen->x;
    t.y = chosen->y;
    t.z = chosen->z;
    // Land answers as a location with serial 0, a transient object as an object with its serial,
    // any other object as a location carrying its graphic; anything else returns without sending.
    if (chosen->IsLand()) {
        t.kind = kLand;
    } else if (chosen->IsObj() && chosen->IsTransient()) {
        auto* obj = static_cast<CDynamicObj*>(chosen);
        type = kObject;
        serial = obj->serial;
        graphic = obj->graphic;
        t.kind = kSerial;
        t.serial = serial;
    } else if (chosen->IsObj()) {
        graphic = static_cast<CObj*>(chosen)->graphic;
        t.kind = kStatic;
    } else {
        return;
    }
    t.graphic = graphic;
    // x and y are cut to 16 bits and z to signed 16 bits for the answer, while last keeps the full
    // ints.
    ClientRequests::TargetResponse(type, s.cursorId, s.flags, serial, uint16_t(t.x), uint16_t(t.y), int16_t(t.z),
                                   graphic);
    // The last target changes only when an answer was actually sent.
    s.last = t;
}

void Targeting::Cancel() {
    State& s = S();
    if (!s.active) return;
    // Only a server request gets the cancel answer: object type, serial 0, x and y 0xFFFF; a local
    // targeting just ends.
    if (s.fromServer) ClientRequests::TargetResponse(kObject, s.cursorId, s.flags, 0, 0xFFFF, 0xFFFF, 0, 0);
    End();
}

void Targeting::End() {
    State& s = S();
    // type and cursorId are left as they were, so TargetType and CursorId still report the last
    // request after targeting ends.
    s.active = false;
    s.fromServer = false;
    s.routine = nullptr;
    s.flags = 0;
    SetTargetHighlight(0);
    MultiManager::ClearPreview();
    MouseManager::SetCursorShape(MouseManager::kPointer);
}
