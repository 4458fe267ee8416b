// The quest arrow (0xBA): a small pointer at the edge of the game area (or over the place
// when it is in view) that points from the player towards a world position.
#pragma once
#include <cstdint>

#include "ui/Gump.h"

class CClientSock;
class CPacketReader;

class CQuestArrowGump : public CGump {
public:
    static constexpr int kSize = 24;
    static constexpr uint16_t kInk = 0x7E00;
    CQuestArrowGump(int targetX, int targetY);
    ~CQuestArrowGump() override;
    bool IsPointerGump() const override { return true; }
    bool IsClosable() const override { return false; }
    bool HitTest(int, int) override { return false; }
    // Follows the player: placed and turned every frame.
    void Update() override;
    void SetTarget(int tx, int ty);
    // 0 north (up the screen) .. 7, clockwise; -1 while the player stands on the place.
    int Direction() const { return direction_; }

    static CQuestArrowGump* Current() { return current_; }
    static void OnPacket(void* context, CClientSock& from, CPacketReader& packet);  // 0xBA

    int targetX, targetY;

private:
    void Paint();
    int direction_ = -2;
    static inline CQuestArrowGump* current_ = nullptr;
};
