// The client's answers to the world model: where the view goes when the server places the
// player or a step moves it, and what the renderer knows of bodies (step intervals, the
// body remapping).
#pragma once
#include "world/WorldHooks.h"

class ClientWorldHooks : public WorldHooks {
public:
    void ViewFollowsPlayer(bool cellChanged) override;
    void StepValues(uint16_t body, int* walk, int* run) override;
    int RemapBody(int body) override;
    int RemapSound(int sound) override;
    // "already sequencing!" and the like, in the waiting window.
    void MessageBox(const char* text) override;
    // A walk asked by the mouse runs when the cursor is far from the game window's centre.
    bool CursorFar() override;

    void PlayerPlaced(bool entered) override;
    // A new global or personal light level darkens or lightens the whole view.
    void LightChanged() override;
    // The picked-up item goes under the cursor in the drag gump, and leaves with it.
    void OpenDragWindow(uint32_t serial, uint16_t graphic, uint16_t hue, uint16_t amount) override;
    void CloseDragWindow() override;
    // Texts of the world model: barks over the object or in the system area, and the journal.
    void SystemText(const char* text, uint16_t hue) override;
    void OverheadText(const CObj& obj, const char* text) override;
    // Sub-commands of 0xBF that belong to windows go to the module that registered them.
    void GeneralInfo(CClientSock& from, uint16_t sub, CPacketReader& packet) override;
    // Container windows follow their containers: refills, items put in, objects going, and
    // the bank box closing when the player walks.
    void ContainerChanged(CContainerObj& container, bool full) override;
    void ItemPutInContainer(CContainerObj& container, CDynamicObj& item) override;
    void ObjectDeleted(CDynamicObj& obj) override;
    void CloseBankWindow(CMobile& mobile) override;
    // The paperdoll and status windows follow their mobiles (and go with them).
    void EquipmentChanged(CMobile& mobile) override;
    void StatusChanged(uint32_t serial) override;
    bool StatusWindowOpen(uint32_t serial) override;
    void WarModeChanged(bool war) override;
    // The player died: the death song.
    void DeathScreen(int action) override;
    // Sounds at a mobile (the grunt of a fall) and the desolation's season sound.
    void PlaySound(int sound, const CMobile& source) override;
    // A sound of a played sequence, its number already remapped.
    void PlaySoundAt(int sound, int x, int y, int z, double volume) override;
    void SeasonChanged(int season, bool playSound) override;
    // Footsteps of people walking or running (the player's own centred and quieter).
    void AnimationStepped(const CMobile& mobile) override;
    // A walk reset (entry, map change, placement) ends a path walk; a followed mobile far
    // from the view centre starts a search towards it.
    void ResetWalk() override;
    void FollowedMobileMoved(CMobile& mobile) override;
};

// Puts the player's foot point at the centre of the game window (its height less 3): a full
// redraw on entering the world, a scroll of the shown frame otherwise; then the ceiling
// is computed again.
void FollowPlayer(bool fullRedraw);
// The camera part alone, for the frames of a step within one cell.
void MoveCameraToPlayer(bool fullRedraw);
