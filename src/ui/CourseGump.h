// The map window of a map item (0x90) with its course of pins (0x56): the server places,
// moves and clears pins and switches the editing mode; while editing, a click on the map
// adds a pin, a pin dragged moves, a pin dragged off the map goes, and each edit is sent
// (0x56). The edit button asks the server to switch editing; Escape closes the window.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/Gump.h"

class CClientSock;
class CPacketReader;
class CArtButtonGump;

class CCourseGump : public CGump {
public:
    static constexpr int kMinArt = 5021;
    static constexpr size_t kMaxPins = 50;
    // Pins from the server stand at (x + kPinDX, y + kPinDY) in the window; edits send the
    // window position less the same.
    static constexpr int kPinDX = 24, kPinDY = 31;
    // The edit button's art while editing is off and on.
    static constexpr int kEditOffArt = 2097, kEditOnArt = 2098;
    struct Pin {
        int x, y;  // window coordinates
    };

    // The window of a map item: art, the world corners it shows and its size (already
    // checked and clamped by Open).
    CCourseGump(CDynamicObj* map, int art, const uint16_t corners[4], int width, int height);
    // Makes the window of a 0x90 packet; null when the values are refused.
    static CCourseGump* Open(CDynamicObj* map, int art, const uint16_t corners[4], int width, int height);
    // The open map window of a map item; null when none.
    static CCourseGump* Find(uint32_t serial);

    bool IsCourseGump() const override { return true; }
    bool HitTest(int x, int y) override { return x >= 0 && y >= 0 && x < width && y < height; }
    void Draw(const Rect& clip) override;
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override;
    void HandleCapturedMouseMove(int x, int y) override;
    void HandleChar(int code) override;

    // A pin action from the server (1 add, 2 insert after pin n, 3 move pin n, 4 remove pin n,
    // 5 clear) at a window position.
    void ServerPin(int action, int pin, int x, int y);
    void SetEditing(bool on);
    void RequestEditing();

    std::vector<Pin> pins;
    bool editing = false;
    uint16_t corners[4] = {};
    int art;

private:
    // The pin under a window point (within 4 pixels), -1 when none.
    int PinAt(int x, int y) const;
    CArtButtonGump* edit_ = nullptr;
    int dragged_ = -1;
    bool moved_ = false;
};

namespace CoursePackets {
void MapDisplay(CClientSock& from, CPacketReader& packet);  // 0x90
void MapPins(CClientSock& from, CPacketReader& packet);     // 0x56
}  // namespace CoursePackets
