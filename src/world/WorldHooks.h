// What the world model asks of the windows, texts and movement code that sit above it:
// system and overhead texts, window refreshes, the drag window, walking resets. Every
// operation defaults to nothing so the world runs on its own in tests and tools.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CClientSock;
class CPacketReader;
class CObj;
class CDynamicObj;
class CContainerObj;
class CMobile;

// An overhead text kept for an object that was deleted, so that it gets it back when it
// reappears soon.
struct ObjectLabel {
    std::string text;
    int x = 0, y = 0;
    uint16_t hue = 0;
    uint16_t font = 0;
};

class WorldHooks {
public:
    virtual ~WorldHooks() = default;
    virtual void SystemText(const char* text, uint16_t hue) {}
    virtual void OverheadText(const CObj& obj, const char* text) {}
    // The object is going: windows that show it forget it.
    virtual void ObjectDeleted(CDynamicObj& obj) {}
    // Contents of a container changed (one item, or the whole window when full).
    virtual void ContainerChanged(CContainerObj& container, bool full) {}
    // An item was put into a container (after ContainerChanged): its window places it.
    virtual void ItemPutInContainer(CContainerObj& container, CDynamicObj& item) {}
    virtual void EquipmentChanged(CMobile& mobile) {}
    // Health bars and status windows of the serial.
    virtual void StatusChanged(uint32_t serial) {}
    virtual bool StatusWindowOpen(uint32_t serial) { return false; }
    virtual void CloseBankWindow(CMobile& mobile) {}
    virtual void CloseDragWindow() {}
    // The object picked up has been released; the drag window shows it from these values.
    virtual void OpenDragWindow(uint32_t serial, uint16_t graphic, uint16_t hue, uint16_t amount) {}
    // Opens the stack window for an amount; false when it could not open.
    virtual bool OpenStackWindow(CDynamicObj& obj) { return false; }
    // The player's walk was reset (world entry, map change, placement): what walks on the
    // player's behalf (a path) starts again.
    virtual void ResetWalk() {}
    // Walk keys that came on another connection than the main one (that connection keeps
    // them; the main connection's go to the player's walk).
    virtual void WalkKeys(CClientSock& from, const uint32_t* keys, int count, bool replace) {}
    // The player was placed by the server (0x1B, 0x20).
    virtual void PlayerPlaced(bool entered) {}
    virtual void DeathScreen(int action) {}
    virtual void WarModeChanged(bool war) {}
    virtual void AttackTargetChanged(uint32_t oldSerial, uint32_t newSerial) {}
    virtual void LightChanged() {}
    virtual void SeasonChanged(int season, bool playSound) {}
    virtual void NameReply(uint32_t serial, const std::string& name) {}
    // Sub-commands of 0xBF that other parts handle (gump close, party, properties, ...).
    virtual void GeneralInfo(CClientSock& from, uint16_t sub, CPacketReader& packet) {}
    // Overhead texts of an object that is going away / coming back.
    virtual void CollectLabels(CObj& obj, std::vector<ObjectLabel>& out) {}
    virtual void RestoreLabels(CObj& obj, const std::vector<ObjectLabel>& labels) {}
    // The mobile the player follows moved more than 3 cells from the view centre: the path
    // code searches a way towards it ("Can't get there (follow)" when there is none).
    virtual void FollowedMobileMoved(CMobile& mobile) {}
    // The body's step intervals (ticks per tile walking and running) from the animation
    // information; without it every body walks in 4 and runs in 2.
    virtual void StepValues(uint16_t body, int* walk, int* run) {}
    // The mouse test of walking: true when the cursor is far from the centre of the game
    // window, so that a walk left to the mouse runs.
    virtual bool CursorFar() { return false; }
    // Closes every container window whose object the player can no longer reach.
    virtual void CloseContainersOutOfReach() {}
    // The player's drawn position changed (a frame of a step, a placement): the camera
    // follows it; when its cell or height changed, the ceiling is computed again.
    virtual void ViewFollowsPlayer(bool cellChanged) {}
    // Plays a sound effect at a mobile.
    virtual void PlaySound(int sound, const CMobile& source) {}
    // Plays a sound effect at a location (x, y, z) at a volume of 0 to 1.
    virtual void PlaySoundAt(int sound, int x, int y, int z, double volume) {}
    // The sound a sound number is played as (the sound remapping).
    virtual int RemapSound(int sound) { return sound; }
    // A message box (the waiting window) with a text of the client's own.
    virtual void MessageBox(const char* text) {}
    // A mobile's animation advanced by one frame (the footsteps follow it).
    virtual void AnimationStepped(const CMobile& mobile) {}
    // The body a body number is drawn as (the body remapping), for its body class.
    virtual int RemapBody(int body) { return body; }
};

WorldHooks& GetWorldHooks();
void SetWorldHooks(WorldHooks* hooks);
