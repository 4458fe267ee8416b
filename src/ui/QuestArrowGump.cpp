// The quest arrow: its place on the game area's edge follows the player's position; its
// image is one of eight arrow heads.
#include "ui/QuestArrowGump.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "net/PacketReader.h"
#include "render/GraphicManager.h"
#include "world/Mobile.h"
#include "world/ObjectManager.h"

namespace {

constexpr int kCellHalf = 22;  // half a cell's width on screen
constexpr int kMargin = 14;    // the arrow keeps this far inside the game area

}  // namespace

CQuestArrowGump::CQuestArrowGump(int tx, int ty) : CGump(0, 0, nullptr, nullptr, 1, kSize, kSize), targetX(tx), targetY(ty) {
    name = "pointer gump";
    current_ = this;
    AddGump(nullptr);
    Update();
}

CQuestArrowGump::~CQuestArrowGump() {
    if (current_ == this) current_ = nullptr;
}

void CQuestArrowGump::SetTarget(int tx, int ty) {
    targetX = tx;
    targetY = ty;
    Update();
}

void CQuestArrowGump::Update() {
    const CPlayerMobile* player = CObjectManager::player;
    const int px = player ? player->x : targetX, py = player ? player->y : targetY;
    // The isometric offset of the place from the player, in screen pixels.
    const double dx = double((targetX - px) - (targetY - py)) * kCellHalf;
    const double dy = double((targetX - px) + (targetY - py)) * kCellHalf;
    const int halfW = std::max(1, GameWindowHalfWidth() - kMargin), halfH = std::max(1, GameWindowHalfHeight() - kMargin);
    int dir = -1;
    double ex = 0, ey = 0;
    if (dx != 0 || dy != 0) {
        const double angle = std::atan2(dx, -dy);  // 0 up, clockwise
        dir = int(std::lround(angle / (M_PI / 4))) & 7;
        // Inside the view the arrow stands on the place; outside, where the ray leaves the view.
        const double scale = std::min({1.0, halfW / std::max(1e-9, std::fabs(dx)), halfH / std::max(1e-9, std::fabs(dy))});
        ex = dx * scale;
        ey = dy * scale;
    }
    const int nx = GameAreaX() + GameWindowHalfWidth() + int(ex) - kSize / 2;
    const int ny = GameAreaY() + GameWindowHalfHeight() + int(ey) - kSize / 2;
    if (nx != x || ny != y || dir != direction_) {
        MarkForRedraw();
        x = nx;
        y = ny;
        if (dir != direction_) {
            direction_ = dir;
            Paint();
        }
        MarkForRedraw();
    }
}

void CQuestArrowGump::Paint() {
    if (!FramePixels(0) && !AllocFrame(0, kSize, kSize)) return;
    uint16_t* img = FramePixels(0);
    const int rowPitch = frames[0].rowPitch;
    const double c = (kSize - 1) / 2.0;
    for (int yy = 0; yy < kSize; ++yy)
        for (int xx = 0; xx < kSize; ++xx) {
            uint16_t p = 0;
            if (direction_ < 0) {
                // On the place: a ring.
                const double r = std::hypot(xx - c, yy - c);
                p = r >= 6 && r <= 9 ? kInk : 0;
            } else {
                // The point in the arrow's own frame: u along the arrow, v across it.
                const double a = direction_ * M_PI / 4;
                const double ux = std::sin(a), uy = -std::cos(a);
                const double u = (xx - c) * ux + (yy - c) * uy, v = (xx - c) * uy - (yy - c) * ux;
                // A head from u = -4 to the tip at u = 10, and a shaft behind it.
                const bool head = u >= -4 && u <= 10 && std::fabs(v) <= (10 - u) * 0.6;
                const bool shaft = u >= -10 && u < -4 && std::fabs(v) <= 2;
                p = head || shaft ? kInk : 0;
            }
            img[size_t(yy) * rowPitch + xx] = p;
        }
}

void CQuestArrowGump::OnPacket(void*, CClientSock&, CPacketReader& p) {
    const uint8_t active = p.Get8();
    const uint16_t tx = p.Get16(), ty = p.Get16();
    if (p.Failed()) return;
    if (!active) {
        delete current_;
        return;
    }
    if (current_) current_->SetTarget(tx, ty);
    else new (std::nothrow) CQuestArrowGump(tx, ty);
}
