// The client's answers to the world model: where the view goes when the server places the
// player. The walking code will take over the camera for the steps of a walk.
#pragma once
#include "world/WorldHooks.h"

class ClientWorldHooks : public WorldHooks {
public:
    void PlayerPlaced(bool entered) override;
    // The picked-up item goes under the cursor in the drag gump, and leaves with it.
    void OpenDragWindow(uint32_t serial, uint16_t graphic, uint16_t hue, uint16_t amount) override;
    void CloseDragWindow() override;
};

// Puts the player's foot point at the centre of the game window (its height less 3): a full
// redraw on entering the world, a scroll of the shown frame otherwise.
void FollowPlayer(bool fullRedraw);
