// The hue picker (0x95): a grid of swatches, a shade slider, a preview of the item in the
// chosen hue and an OK button that answers with 0x95.
#pragma once
#include <cstdint>
#include <functional>

#include "ui/GumpWidgets.h"

class CClientSock;
class CPacketReader;

class CHuePickerGump : public CDialogGump {
public:
    static constexpr int kWidth = 290, kHeight = 170;
    static constexpr int kColumns = 20, kRows = 10, kSwatch = 8;
    static constexpr int kGridX = 10, kGridY = 10;
    static constexpr int kSliderX = 10, kSliderY = 100, kSliderWidth = 160, kSliderHeight = 10;
    static constexpr int kSliderRange = kSliderWidth - 1;
    static constexpr uint16_t kCross = 0x7FFF;

    CHuePickerGump(int x, int y, uint32_t serial, uint16_t value, uint16_t graphic);
    ~CHuePickerGump() override;
    bool IsHueGump() const override { return true; }
    bool IsClosable() const override { return true; }
    bool HitTest(int x, int y) override { return x >= 0 && y >= 0 && x < width && y < height; }
    void OnLButtonDown(int x, int y) override;
    void OnLButtonUp(int x, int y) override { mode_ = Mode::None; }
    void HandleCapturedMouseMove(int x, int y) override;
    void OnRButtonUp(int, int) override { delete this; }
    void HandleChar(int code) override;
    void OnEnter() override { Choose(); }
    void OnEscape() override { delete this; }
    void Draw(const Rect& clip) override;

    // The hue of a swatch at the current shade.
    int HueAt(int column, int row) const { return row * 100 + column * 5 + Shade() + 2; }
    int Shade() const { return slider_ * 4 / kSliderRange; }
    int SelectedHue() const { return HueAt(column_, row_); }
    void Select(int column, int row);
    void SetSlider(int position);
    // Sends the chosen hue and closes.
    void Choose();
    static CHuePickerGump* Find(uint32_t serial);
    static void OnPacket(void* context, CClientSock& from, CPacketReader& packet);  // 0x95

    uint32_t serial;
    uint16_t value;
    uint16_t graphic;
    // A picker of the client's own (the options window's colours): the chosen hue goes to
    // onChoose instead of the server, and onClosed hears the picker go, chosen or not.
    std::function<void(int hue)> onChoose;
    std::function<void()> onClosed;

private:
    enum class Mode { None, Grid, Slider, Move };
    void Compose();
    int column_ = 0, row_ = 0;
    int slider_ = 0;
    Mode mode_ = Mode::None;
    int pressX_ = 0, pressY_ = 0;
};
