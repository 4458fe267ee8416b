// CObjectManager: the set of server objects (items, containers, corpses, mobiles, the
// player), lookups by serial and screen point, the world update packets, the per-frame pass
// that drops objects out of range and advances the moves of other mobiles, and the list of
// labels kept for deleted objects.
#pragma once
#include <cstdint>
#include <vector>

#include "world/Mobile.h"
#include "world/WorldHooks.h"
#include "world/WorldLists.h"

class CClientSock;
class CPacketReader;

// The object picked up, kept to put it back when the server refuses the move.
struct WorldDragState {
    bool active = false;
    uint32_t serial = 0;
    uint16_t graphic = 0, drawGraphic = 0;
    int8_t animOffset = 0;
    uint16_t hue = 0, drawHue = 0, amount = 0;
    uint8_t serverFlags = 0;
    uint32_t tileFlags = 0;
    int x = 0, y = 0, z = 0;
    uint32_t mobileSerial = 0;  // worn: the mobile and layer
    int layer = -1;
    uint32_t containerSerial = 0;  // contained: the container
};

struct WorldDeathEntry {
    uint32_t corpse, mobile;
    uint8_t direction;
    bool forward;
};

struct WorldSavedLabels {
    uint32_t serial;
    int ages;
    std::vector<ObjectLabel> labels;
};

class CObjectManager {
public:
    static void startup();
    static void shutdown();
    // Registers the handlers of the world update packets with the dispatcher.
    static void RegisterPackets();

    // The player if the serial is the player's, else the first server object with it.
    static CDynamicObj* FindObject(uint32_t serial);
    static CMobile* FindMobile(uint32_t serial);
    // Creates an object of the kind the serial and graphic call for (unplaced).
    static CDynamicObj* CreateObject(uint32_t serial, uint16_t graphic, uint8_t increment);

    static void HandleMove(uint32_t serial, uint16_t graphic, uint8_t increment, uint16_t amount, int x, int y,
                           int z, uint8_t direction, uint16_t hue, uint8_t flags);
    static void AddToContainer(uint32_t serial, uint16_t graphic, uint8_t increment, uint16_t amount, int x,
                               int y, uint32_t containerSerial, uint16_t hue);
    // The delete packet's rules for one serial.
    static void DeleteObject(uint32_t serial);
    // Takes the player out and releases everything else.
    static void ClearWorld();
    // The per-frame pass.
    static void UpdateMovement();
    // The object under a game-window point, or null.
    static CDynamicObj* GetObjAtScreenLoc(int x, int y);
    // Picks an object up (amount 0: ask for an amount when it is a stack).
    static void GetObject(CDynamicObj* obj, uint16_t amount);
    // Ages the labels of deleted objects (once per game-clock second).
    static void ExpireObjectLabels();
    // Enters the world as the player (0x1B): the world is cleared, the player placed and the
    // view set. The login session shows the welcome text.
    static void EnterWorld(uint32_t serial, uint16_t body, int x, int y, int z, uint8_t direction);
    // The world side of the 0x1B packet, for the login session's placePlayer hook (a reader
    // over the whole packet).
    static void PlacePlayer(CClientSock& from, CPacketReader& packet);
    // Releases a server object after telling the windows.
    static void ReleaseObject(CDynamicObj* obj);
    static bool IsPartyMember(uint32_t serial);
    // True when the serial is in the marked set (0xC4).
    static bool IsMarked(uint32_t serial);
    // A real change of season (0xBC): statics and land rebuilt, the player placed again.
    static void ChangeSeason(int season);
    // Passes a dying mobile stays before it is released.
    static constexpr int kDeathFrames = 20;

    // The lists that tie the world objects together; they never own their members.
    static inline ObjList worldList{WorldLinks::World};
    static inline ObjList dynamicList{WorldLinks::Dynamic};
    static inline ObjList mobileList{WorldLinks::Mobile};
    static inline ObjList lightList{WorldLinks::Light};
    static inline ObjList animationList{WorldLinks::Animation};
    static inline ObjList foliageList{WorldLinks::Foliage};
    static inline ObjList previewList{WorldLinks::Preview};

    static inline CPlayerMobile* player = nullptr;

    using DragState = WorldDragState;
    static inline DragState drag;

    static inline uint32_t attackTarget = 0;
    static inline uint32_t combatTarget = 0;
    static inline uint32_t lastCombatOpponent = 0;
    static inline std::vector<uint32_t> party;
    static inline std::vector<uint32_t> marked;  // 0xC4, in order
    static inline int season = 0;
    static inline int globalLight = 0;
    static inline uint8_t warModeBytes[3] = {};

    using DeathEntry = WorldDeathEntry;
    static inline std::vector<DeathEntry> deathTable;

    using SavedLabels = WorldSavedLabels;
    static inline std::vector<SavedLabels> restoreList;
    static constexpr int kLabelAges = 5;

    static inline uint32_t animationPass = 0;
};
