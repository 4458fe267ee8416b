// The hue picker: the swatches and slider are composed into the window's image; the item is
// drawn hued over it.
#include "ui/HuePickerGump.h"

#include <algorithm>
#include <new>

#include "data/TileData.h"
#include "net/ClientRequests.h"
#include "net/PacketReader.h"
#include "render/ArtDecode.h"
#include "render/HueManager.h"
#include "render/Spans.h"
#include "ui/GumpInput.h"
#include "ui/ServerWindows.h"

namespace {

// Navigation key codes as HandleChar receives them: GumpInput::kNavigation plus a key number.
constexpr int kLeft = GumpInput::kNavigation + 0x25, kUp = GumpInput::kNavigation + 0x26;
constexpr int kRight = GumpInput::kNavigation + 0x27, kDown = GumpInput::kNavigation + 0x28;
constexpr int kPageUp = GumpInput::kNavigation + 0x21, kPageDown = GumpInput::kNavigation + 0x22;
// Slider track and thumb colours.
constexpr uint16_t kTrack = Pix::Make(8, 8, 8), kThumb = Pix::Make(28, 26, 20);
// The preview's area: right of the swatches.
constexpr Rect kPreview{CHuePickerGump::kGridX + CHuePickerGump::kColumns * CHuePickerGump::kSwatch + 10, 10,
                        CHuePickerGump::kWidth - 10, 120};

}  // namespace

CHuePickerGump::CHuePickerGump(int x_, int y_, uint32_t serial_, uint16_t value_, uint16_t graphic_)
    : CDialogGump(x_, y_, kWidth, kHeight, -1), serial(serial_), value(value_), graphic(graphic_) {
    name = "hue gump";
    // OK takes the current hue through Choose.
    AddButton(kWidth - 96, kHeight - 34, "OK", [this] { Choose(); });
    Compose();
    KeepOnScreen();
    // Takes keyboard focus so that the arrow and page keys reach HandleChar.
    CGumpManager::SetFocus(this);
}

void CHuePickerGump::Compose() {
    // Reuses frame 0 when present; if it is missing and cannot be allocated, nothing is composed.
    if (!FramePixels(0) && !AllocFrame(0, width, height)) return;
    const Surface img{FramePixels(0), 0, frames[0].rowPitch, width, height};
    // The whole image is repainted each time, which erases the previous cross and thumb.
    GumpWidgets::DrawNinePiece(nullptr, img, CResizePicGump::kStone, img.Bounds(), img.Bounds());
    // Fills a rectangle clipped to the window image.
    auto fill = [&](int x0, int y0, int w, int h, uint16_t c) {
        for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) *img.At(x, y) = c;
    };
    // Each swatch's colour is raised to at least 1.
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            fill(kGridX + c * kSwatch, kGridY + r * kSwatch, kSwatch, kSwatch,
                 uint16_t(std::max<int>(1, HueColour(HueAt(c, r), 16))));
    // The cross on the chosen swatch: two bars of three pixels.
    const int cx = kGridX + column_ * kSwatch + kSwatch / 2, cy = kGridY + row_ * kSwatch + kSwatch / 2;
    fill(cx - 1, cy, 3, 1, kCross);
    fill(cx, cy - 1, 1, 3, kCross);
    fill(kSliderX, kSliderY + kSliderHeight / 2 - 1, kSliderWidth, 3, kTrack);
    // The thumb is 5 pixels wide, centred on slider_.
    fill(kSliderX + slider_ - 2, kSliderY, 5, kSliderHeight, kThumb);
    MarkForRedraw();
}

// Cells past the grid, from keys or drags, clamp to its edge.
void CHuePickerGump::Select(int column, int row) {
    column_ = std::clamp(column, 0, kColumns - 1);
    row_ = std::clamp(row, 0, kRows - 1);
    Compose();
}

void CHuePickerGump::SetSlider(int position) {
    slider_ = std::clamp(position, 0, kSliderRange);
    Compose();
}

void CHuePickerGump::OnLButtonDown(int px, int py) {
    pressX_ = px;
    pressY_ = py;
    // The slider's hit area reaches 2 pixels past each end, as the thumb does.
    const Rect grid{kGridX, kGridY, kGridX + kColumns * kSwatch, kGridY + kRows * kSwatch};
    const Rect slider{kSliderX - 2, kSliderY, kSliderX + kSliderWidth + 2, kSliderY + kSliderHeight};
    if (grid.Contains(px, py)) {
        // The mode chosen at the press governs the captured moves that follow.
        mode_ = Mode::Grid;
        Select((px - kGridX) / kSwatch, (py - kGridY) / kSwatch);
    } else if (slider.Contains(px, py)) {
        mode_ = Mode::Slider;
        SetSlider(px - kSliderX);
    } else {
        // Anywhere else drags the window.
        mode_ = Mode::Move;
    }
}

void CHuePickerGump::HandleCapturedMouseMove(int px, int py) {
    switch (mode_) {
    case Mode::Grid:
        // Points left of or above the grid are skipped, since division rounds toward zero and a
        // point a few pixels left of the grid would otherwise select column 0.
        if (px >= kGridX && py >= kGridY) Select((px - kGridX) / kSwatch, (py - kGridY) / kSwatch);
        break;
    case Mode::Slider: SetSlider(px - kSliderX); break;
    case Mode::Move: {
        Rect dirty{};
        MarkForRedraw();
        // Marked before and after the move so both the old and the new position are redrawn; the
        // offset is measured from the press point.
        MoveBy(px - pressX_, py - pressY_, true, &dirty, true);
        MarkForRedraw();
        break;
    }
    case Mode::None: break;
    }
}

void CHuePickerGump::HandleChar(int code) {
    switch (code) {
    case kLeft: return Select(column_ - 1, row_);
    case kRight: return Select(column_ + 1, row_);
    case kUp: return Select(column_, row_ - 1);
    case kDown: return Select(column_, row_ + 1);
    // Steps the slider by one shade: that shade times kSliderRange over 4, rounded up; SetSlider
    // clamps the ends.
    case kPageUp: return SetSlider(((Shade() - 1) * kSliderRange + 3) / 4);
    case kPageDown: return SetSlider(((Shade() + 1) * kSliderRange + 3) / 4);
    default: CDialogGump::HandleChar(code);
    }
}

void CHuePickerGump::Draw(const Rect& clip) {
    // The dialog and its composed image come first; the hued item is drawn over the preview area.
    CDialogGump::Draw(clip);
    if (!visible) return;
    int w = 0, h = 0;
    // The item's art, or art 0 when it has none.
    const int shownGraphic = StaticArtSize(GetStaticArt(graphic), &w, &h) ? graphic : 0;
    const ArtRecord shown = GetStaticArt(shownGraphic);
    if (!StaticArtSize(shown, &w, &h)) return;
    int sx = 0, sy = 0;
    GumpToScreenCoords(&sx, &sy);
    const Rect area = kPreview.Offset(sx, sy).Intersect(clip);
    // Centres the art in kPreview; whatever overhangs is cut by area.
    const int x0 = sx + (kPreview.left + kPreview.right - w) / 2, y0 = sy + (kPreview.top + kPreview.bottom - h) / 2;
    // The span hue is the selected hue less one.
    SetSpanHue(SelectedHue() - 1);
    // Art whose tile data says so takes the hue on its grey pixels only.
    const bool partial = (TileData::ItemFlags(shownGraphic) & TileFlag::PartialHue) != 0;
    const SpanFn span = GetSpan(partial ? SpanKind::PartialHueTransparent : SpanKind::HueTransparent);
    GumpWidgets::ForScreenPieces(area, [&](const Surface& s, const Rect& part) { DrawStatic(span, shown, part, x0, y0, s); });
}

CHuePickerGump::~CHuePickerGump() {
    if (onClosed) onClosed();
}

void CHuePickerGump::Choose() {
    if (onChoose) {
        // onChoose is moved out and the hue read before delete this, since both belong to the
        // object; the callback runs after the window is gone.
        const std::function<void(int)> chosen = std::move(onChoose);
        const int hue = SelectedHue();
        delete this;
        chosen(hue);
        return;
    }
    // Without a callback, the choice goes to the server with the request's serial and value.
    ClientRequests::HueChosen(serial, value, uint16_t(SelectedHue()));
    delete this;
}

CHuePickerGump* CHuePickerGump::Find(uint32_t serial) { return ServerWindows::Find<CHuePickerGump>(serial); }

void CHuePickerGump::OnPacket(void*, CClientSock&, CPacketReader& p) {
    const uint32_t serial = p.Get32();
    const uint16_t value = p.Get16();
    const uint16_t graphic = p.Get16();
    // A short packet is dropped.
    if (p.Failed()) return;
    // A second request for a serial already shown only brings that window back on screen.
    if (CHuePickerGump* open = Find(serial)) {
        open->KeepOnScreen();
        return;
    }
    // The pointer is not kept; the window deletes itself in Choose.
    new (std::nothrow) CHuePickerGump(100, 100, serial, value, graphic);
}
