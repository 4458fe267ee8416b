// The settings of the options window, one object per item of the "options" section: each
// keeps a working value read from the configuration, draws its art into the window's image
// and its text onto the screen, takes clicks, and writes the value into the configuration
// only when applied. Defaults come from the option tables.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/Pixel.h"
#include "ui/OptionsSection.h"

// What applying needs from the rest of the client; an unset hook does nothing.
struct OptionsHooks {
    std::function<void(bool on)> setFullScreen;
    std::function<void(bool on)> soundSwitched, musicSwitched;
    std::function<void(int sound, int music)> volumesChanged;
    // The character slot whose speech and emote hues the window edits (-1: none known).
    std::function<int()> characterSlot;
    std::function<void()> saveDesktop;
    std::function<void()> redrawScreen;
};

namespace OptionItems {

void SetHooks(OptionsHooks hooks);
const OptionsHooks& Hooks();

// Item art and layout.
inline constexpr int kLeft = 70, kTextLeft = 96;
inline constexpr int kCheckOff = 210, kCheckOn = 211, kSwatch = 212;
inline constexpr int kTrackLeft = 213, kTrackMiddle = 214, kTrackRight = 215, kThumb = 216;
inline constexpr int kRadioOff = 208, kRadioOn = 209;
inline constexpr int kRowStep = 25;
inline constexpr int kLabelWrap = 434, kRadioWrap = 460;

// The slider track's width from its art: left, three middles, right.
int TrackWidth();
// The size of a gump art image (0 when missing), and the image drawn into a 5-5-5 image
// at (x, y), nothing when missing.
int ArtWidth(int art);
int ArtHeight(int art);
void PutArt(const Surface& image, int art, int x, int y);

}  // namespace OptionItems

class COptionItem {
public:
    explicit COptionItem(const OptionsSection::ItemSpec& spec) : tab(spec.tab), label(spec.label), key(spec.key) {}
    virtual ~COptionItem() = default;
    virtual int Height() const;
    // Art into the window's image (5-5-5), the item's top at `top`.
    virtual void DrawArt(const Surface& image, int top) const {}
    // Text onto the screen; (ox, oy) is the window's screen position.
    virtual void DrawText(const Surface& screen, int ox, int oy, int top, const Rect& clip) const;
    // Writes the working value into the configuration; sets restartNeeded when a restart
    // option's pending value changed.
    virtual void Apply(bool& restartNeeded) {}
    // A press at window coordinates; true keeps the item pressed (it follows the mouse).
    virtual bool Click(int x, int y, int top) { return false; }
    // The option's default as working value; true when the value changed.
    virtual bool Reset() { return false; }

    int tab;
    std::u16string label;
    std::string key;

protected:
    int LabelHeight(int wrap) const;
    int labelLeft_ = OptionItems::kTextLeft;
    int labelWrap_ = OptionItems::kLabelWrap;
};

class CCheckboxItem : public COptionItem {
public:
    CCheckboxItem(const OptionsSection::ItemSpec& spec);
    void DrawArt(const Surface& image, int top) const override;
    bool Click(int x, int y, int top) override;
    void Apply(bool& restartNeeded) override;
    bool Reset() override;
    bool value = false;
    bool restart;
};

class CColourItem : public COptionItem {
public:
    CColourItem(const OptionsSection::ItemSpec& spec);
    void DrawArt(const Surface& image, int top) const override;
    bool Click(int x, int y, int top) override;
    void Apply(bool& restartNeeded) override;
    bool Reset() override;
    // The picked hue becomes the value: a hue item keeps the number, a colour item takes
    // colour 16 of the hue.
    void Pick(int hueNumber);
    // The 5-5-5 colour the swatch shows.
    uint16_t Shown() const;
    int value = 0;
    bool hue;
    // Asks the window for a hue picker for this item.
    std::function<void(CColourItem&)> openPicker;
};

class CRadioItem : public COptionItem {
public:
    CRadioItem(const OptionsSection::ItemSpec& spec);
    int Height() const override;
    void DrawArt(const Surface& image, int top) const override;
    void DrawText(const Surface& screen, int ox, int oy, int top, const Rect& clip) const override;
    bool Click(int x, int y, int top) override;
    void Apply(bool& restartNeeded) override;
    bool Reset() override;
    // The row shown as chosen: the value's, or the first when the value is no choice.
    int Chosen() const;
    std::string value;
    std::vector<std::u16string> choices;
};

class CFontItem : public COptionItem {
public:
    static constexpr int kFonts = 3;
    CFontItem(const OptionsSection::ItemSpec& spec);
    int Height() const override;
    void DrawArt(const Surface& image, int top) const override;
    void DrawText(const Surface& screen, int ox, int oy, int top, const Rect& clip) const override;
    bool Click(int x, int y, int top) override;
    void Apply(bool& restartNeeded) override;
    bool Reset() override;
    int value = 0;
};

class CSliderItem : public COptionItem {
public:
    CSliderItem(const OptionsSection::ItemSpec& spec, int trackWidth);
    int Height() const override;
    void DrawArt(const Surface& image, int top) const override;
    void DrawText(const Surface& screen, int ox, int oy, int top, const Rect& clip) const override;
    bool Click(int x, int y, int top) override;
    void Apply(bool& restartNeeded) override;
    bool Reset() override;
    int ThumbX() const;
    int value = 0;
    int minimum, maximum;
    int trackWidth;
};

class CLabelItem : public COptionItem {
public:
    explicit CLabelItem(const OptionsSection::ItemSpec& spec);
};

namespace OptionItems {
// The item an entry of the section describes.
std::unique_ptr<COptionItem> Make(const OptionsSection::ItemSpec& spec, int trackWidth);
// The defaults of the configuration's options; false for a key without one.
bool SwitchDefault(const std::string& key, bool& out);
bool NumberDefault(const std::string& key, int& out);
bool ColourDefault(const std::string& key, int& out);
bool TextDefault(const std::string& key, std::string& out);
}  // namespace OptionItems
