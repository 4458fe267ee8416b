// The view that follows the player.
#include "app/WorldView.h"

#include <new>

#include "core/Config.h"
#include "data/MapManager.h"
#include "render/AnimDecode.h"
#include "render/DefFiles.h"
#include "render/DirtyRects.h"
#include "render/DrawList.h"
#include "render/GraphicManager.h"
#include "ui/ContainerGump.h"
#include "ui/GeneralInfoUi.h"
#include "ui/GumpManager.h"
#include "ui/IncomingText.h"
#include "ui/MapGump.h"
#include "ui/MouseManager.h"
#include "ui/WeatherManager.h"
#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "ui/PaperdollGump.h"
#include "ui/StatusGump.h"
#include "world/Effects.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"
#include "world/PathFind.h"

// When `entered` is true the view jumps with a full redraw. A placement inside the world keeps the
// weather only until the clear above, then just scrolls the shown frame to the player.
void ClientWorldHooks::PlayerPlaced(bool entered) {
    // The server placing the player again (0x20) ends the weather; it sends it anew.
    if (!entered) WeatherManager::ClearWeather();
    FollowPlayer(entered);
}

void ClientWorldHooks::LightChanged() { RedrawAll(); }

void ClientWorldHooks::ResetWalk() { PathManager::EndPathWalk(); }

void ClientWorldHooks::FollowedMobileMoved(CMobile& mobile) { PathManager::RequestFollow(mobile); }

void ClientWorldHooks::OpenDragWindow(uint32_t serial, uint16_t graphic, uint16_t hue, uint16_t amount) {
    // The new gump is not kept here. With std::nothrow, a failed allocation opens no drag window
    // and throws nothing.
    new (std::nothrow) CDragGump(serial, graphic, hue, amount);
}

void ClientWorldHooks::CloseDragWindow() { CDragGump::Close(); }

void ClientWorldHooks::ContainerChanged(CContainerObj& container, bool full) {
    ContainerPackets::ContainerChanged(container, full);
}
void ClientWorldHooks::ItemPutInContainer(CContainerObj& container, CDynamicObj& item) {
    ContainerPackets::ItemPutIn(container, item);
}
void ClientWorldHooks::CloseBankWindow(CMobile&) { CContainerGump::CloseBankWindow(); }

void ClientWorldHooks::GeneralInfo(CClientSock& from, uint16_t sub, CPacketReader& packet) {
    UiGeneralInfo::Dispatch(from, sub, packet);
}

void ClientWorldHooks::EquipmentChanged(CMobile& mobile) { PaperdollWindows::EquipmentChanged(mobile); }

void ClientWorldHooks::StatusChanged(uint32_t serial) { StatusWindows::StatusChanged(serial); }

bool ClientWorldHooks::StatusWindowOpen(uint32_t serial) { return StatusWindows::StatusWindowOpen(serial); }

void ClientWorldHooks::WarModeChanged(bool war) { PaperdollWindows::WarModeChanged(war); }
void ClientWorldHooks::PlaySound(int sound, const CMobile& source) {
    // The sound is placed at the mobile's cell at full scale, with no loop, no variation and no
    // duplicates. If a channel already holds that sound number, that channel is returned and the
    // sound does not restart.
    SoundManager::PlaySoundAt(sound, source.x, source.y, source.z, 1.0, false, 0, false);
}
void ClientWorldHooks::PlaySoundAt(int sound, int x, int y, int, double volume) {
    // The number is already remapped, so the call skips SoundManager's remap. The height is
    // ignored and the volume is passed on as the distance scale.
    SoundManager::PlayRemappedSoundAt(sound, x, y, volume);
}
void ClientWorldHooks::SeasonChanged(int, bool playSound) {
    constexpr int kDesolationSound = 581;
    // The season number is not used. The sound plays at the player's cell only when a player
    // exists and the caller asks for it.
    if (const CPlayerMobile* p = CObjectManager::player; p && playSound)
        SoundManager::PlaySoundAt(kDesolationSound, p->x, p->y, p->z, 1.0, false, 0, false);
}
void ClientWorldHooks::AnimationStepped(const CMobile& m) {
    constexpr uint8_t kHiddenFlag = 0x80;
    // Only bodies 400 to 999 make footsteps. Ghosts, standing mobiles, hidden mobiles (flag 0x80),
    // mobiles in an action and a switched-off Footsteps option give silence.
    if (!Config::Footsteps || m.graphic < 400 || m.graphic > 999 || m.IsGhost() || m.standing ||
        (m.serverFlags & kHiddenFlag) || m.action >= 0)
        return;
    // The frame counter picks the step. On foot, frameCounter 10 gives 10 % 9 = 1 and sound 299,
    // and 11 gives -1. Variation 14 and duplicates are allowed, so overlapping steps each sound.
    const int sound = SoundManager::FootstepSound(m.mounted != 0, m.running != 0, m.frameCounter);
    if (sound < 0) return;
    // The player's own steps skip the distance placement, which would give volume 0 at distance 0.
    // They go through PlayOnChannel, which still remaps, at pan 0 and -1000.
    if (&m == CObjectManager::player)
        SoundManager::PlayOnChannel(sound, 0, -1000, false, 14, true);
    else
        SoundManager::PlaySoundAt(sound, m.x, m.y, m.z, 1.0, false, 14, true);
}
void ClientWorldHooks::DeathScreen(int action) {
    // Action 1 leaves the music alone. Any other action forces the death song past the 10-second
    // stay of a playing song.
    if (action != 1) MusicManager::PlaySong(MusicManager::kDeathSong, true, true);
}

void ClientWorldHooks::ObjectDeleted(CDynamicObj& obj) {
    // A deleted object is reported to all three window modules in turn.
    ContainerPackets::ObjectDeleted(obj);
    PaperdollWindows::ObjectDeleted(obj);
    StatusWindows::ObjectDeleted(obj);
}

void ClientWorldHooks::SystemText(const char* text, uint16_t hue) {
    // A null text shows nothing.
    if (text) IncomingText::ShowSystem(text, hue, Config::BarkFontNumber);
}

void ClientWorldHooks::OverheadText(const CObj& obj, const char* text) {
    if (!text) return;
    // Only server objects carry barks; anything else speaks in the system area.
    auto* speaker = const_cast<CDynamicObj*>(dynamic_cast<const CDynamicObj*>(&obj));
    if (speaker)
        IncomingText::ShowOverhead(*speaker, text, 0x3B2, Config::BarkFontNumber);
    else
        IncomingText::ShowSystem(text, 0x3B2, Config::BarkFontNumber);
}

bool ClientWorldHooks::CursorFar() { return !MouseManager::IsCursorNear(); }

void FollowPlayer(bool fullRedraw) {
    MoveCameraToPlayer(fullRedraw);
    UpdateCeiling();
}

void ClientWorldHooks::ViewFollowsPlayer(bool cellChanged) {
    // A frame of a step moves the camera only; a new cell or height also brings the ceiling.
    if (cellChanged)
        FollowPlayer(false);
    else
        MoveCameraToPlayer(false);
}

void ClientWorldHooks::StepValues(uint16_t body, int* walk, int* run) { AnimInfo(body, walk, run); }

int ClientWorldHooks::RemapBody(int body) {
    const DefMap& bodies = GetDefMap(DefFile::Body);
    // Body numbers with an entry in the body definitions are looked up. All others come back
    // unchanged, so DefLookup's fallback of 0 never applies to them.
    return bodies.count(uint16_t(body)) ? DefLookup(bodies, body, 0) : body;
}

int ClientWorldHooks::RemapSound(int sound) {
    const DefMap& sounds = GetDefMap(DefFile::Sound);
    // Sound numbers without a definition entry pass through as they are.
    return sounds.count(uint16_t(sound)) ? DefLookup(sounds, sound, 0) : sound;
}

void ClientWorldHooks::MessageBox(const char* text) { CGumpManager::ShowWaitingGump(text, nullptr); }

void MoveCameraToPlayer(bool fullRedraw) {
    CPlayerMobile* player = CObjectManager::player;
    if (!player) return;
    // The foot point of a mobile in world-screen pixels: column key c = x - y + E and
    // diagonal sum s = x + y, with E the width of the map.
    int c = player->x - player->y + MapManager::mapWidth();
    int s = player->x + player->y;
    // With z 5 and no drawn offset, footX = 106*22 + 1 = 2333 and footY = 308 - 20 + 20 = 308.
    int footX = c * 22 - player->drawnOffsetX + 1;
    int footY = s * 22 - 4 * player->z - player->drawnOffsetY + 20;
    // In a 640x480 game window this gives cameraX = 2333 - 320 = 2013 and cameraY = 308 - 237 =
    // 71.
    int cameraX = footX - GameWindowWidth() / 2;
    int cameraY = footY - (GameWindowHeight() / 2 - 3);
    // dx and dy are the old camera minus the new one, so they must be taken before SetCamera.
    // Weather and effects move by the same amounts, which keeps them fixed on the ground.
    int dx = CameraX() - cameraX, dy = CameraY() - cameraY;
    SetCamera(cameraX, cameraY);
    WeatherManager::ShiftWeather(dx, dy);
    Effects::Shift(dx, dy);
    // A full redraw also resets the circle position. Without one, an unchanged camera (dx and dy
    // both 0) scrolls nothing.
    if (fullRedraw) {
        ResetCirclePosition();
        RedrawAll();
    } else if (dx || dy) {
        ScrollView(dx, dy);
    }
}
