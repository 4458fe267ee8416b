// The options window's items: working values, drawing, clicks, apply and defaults.
#include "ui/OptionItems.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/App.h"
#include "core/Config.h"
#include "core/ConfigOptions.h"
#include "render/ArtDecode.h"
#include "render/DrawList.h"
#include "render/GraphicManager.h"
#include "render/HueManager.h"
#include "render/UnicodeFont.h"
#include "ui/GumpKinds.h"

namespace OptionItems {
namespace {

// The hooks live in a function-local static, so they exist before the first SetHooks call and
// every caller of Hooks() reads the same object. Until SetHooks runs, every std::function in it is
// empty, which is why each caller tests a hook before calling it.
OptionsHooks& HooksRef() {
    static OptionsHooks hooks;
    return hooks;
}

// Option keys are matched without regard to case, so a section key spelled "fullscreen" still
// finds the "FullScreen" switch and its default.
bool SameKey(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Pixel copier handed to the gump drawing routines: count is in 16-bit pixels, so it copies count
// * 2 bytes.
void StoreSpan(uint16_t* dst, const uint16_t* src, int count) { std::memcpy(dst, src, size_t(count) * 2); }

// The defaults of the directive table, for the flags and numbers among them.
struct DefaultFinder {
    // Holds a reference to the caller's key, so a finder must not outlive the string it was built
    // from. Only the first matching directive is kept, because found stops later Take calls. A
    // bool default goes to flag and an int default to number; a value of any other type, even one
    // convertible to int, falls to the template (an exact match wins over a conversion) and is
    // dropped.
    const std::string& want;
    bool* flag = nullptr;
    int* number = nullptr;
    bool found = false;
    // Does nothing unless the caller set flag, which lets the same directive list fill either a
    // flag or a number.
    void Take(const char* key, bool v) {
        if (flag && !found && SameKey(want, key)) *flag = v, found = true;
    }
    void Take(const char* key, int v) {
        if (number && !found && SameKey(want, key)) *number = v, found = true;
    }
    template <typename T>
    void Take(const char*, const T&) {}
};

// The defaults of the two per-character hue keys, which ColourDefault checks before it consults
// the colour table.
constexpr uint16_t kSpeechHueDefault = 690, kEmoteHueDefault = 549;

}  // namespace

// Replaces all hooks at once: a hook left unset in the argument becomes empty, even if an earlier
// call had set it.
void SetHooks(OptionsHooks hooks) { HooksRef() = std::move(hooks); }
const OptionsHooks& Hooks() { return HooksRef(); }

// Width and height start at 0, so art that GumpArtSize cannot find reports 0, which is what
// ArtExists and the layout code test for.
int ArtWidth(int art) {
    int w = 0, h = 0;
    GumpArtSize(art, &w, &h);
    return w;
}
int ArtHeight(int art) {
    int w = 0, h = 0;
    GumpArtSize(art, &w, &h);
    return h;
}

// Must match the five pieces CSliderItem::DrawArt lays side by side. For example, a left end 10
// wide, middles 20 wide and a right end 10 wide give 10 + 60 + 10 = 80.
int TrackWidth() { return ArtWidth(kTrackLeft) + 3 * ArtWidth(kTrackMiddle) + ArtWidth(kTrackRight); }

// Draws gump art into a 5-5-5 image at (x, y); nothing when the art is missing.
void PutArt(const Surface& image, int art, int x, int y) {
    // The record's size is checked before drawing, so missing or zero-sized art leaves the image
    // untouched; the drawing is clipped to the image's bounds.
    const ArtRecord rec = GetGumpArt(art);
    int w = 0, h = 0;
    if (!GumpRecordSize(rec, &w, &h) || w <= 0 || h <= 0) return;
    DrawGumpRecord(StoreSpan, rec, image.Bounds(), x, y, image);
}

// Labels are Unicode font 0 with a space width of 6; the previous style comes back after.
class LabelStyle {
public:
    // Remembers the current space width, then selects the font (0 gives kFont0, 2 gives kFont2,
    // any other number style 0) and sets a space width of 6. The destructor undoes both, so the
    // style only lasts for the scope of the object.
    LabelStyle(int font = 0) : space_(UnicodeSpaceWidth()) {
        SetUnicodeStyle(font == 0 ? UnicodeStyle::kFont0 : font == 2 ? UnicodeStyle::kFont2 : 0);
        UnicodeSetSpaceWidth(6);
    }
    ~LabelStyle() {
        UnicodeSetSpaceWidth(space_);
        RestoreUnicodeStyle();
    }

private:
    int space_;
};

// The one colour of all item labels and choice texts, built from its 5-5-5 components.
constexpr uint16_t kTextColour = Pix::Make(28, 26, 20);

// Falls back to Config::DefaultChar when there is no hook or the hook's slot is out of range; the
// fallback is clamped too, so a DefaultChar past the last slot gives the last slot and a negative
// one gives slot 0.
int SlotForHues() {
    int slot = Hooks().characterSlot ? Hooks().characterSlot() : -1;
    if (slot < 0 || slot >= Config::kCharacterSlots) slot = std::clamp(Config::DefaultChar, 0, Config::kCharacterSlots - 1);
    return slot;
}

// The table's defaults are read for every directive, including the address ones whose
// default is "{}"; only flags and numbers are kept.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
bool SwitchDefault(const std::string& key, bool& out) {
    // A restart option's own default comes first and stops the table search; the comma expression
    // assigns out and then returns true.
    if (Config::RestartOption* r = Config::FindRestartOption(key)) return out = r->defaultValue, true;
    DefaultFinder d{key};
    d.flag = &out;
// Each directive becomes one d.Take("name", type{def}) call, so the overload picked depends on the
// directive's declared type; skipped directives expand to nothing. Both macros stay defined for
// NumberDefault and are removed at its end.
#define ZN_OPTION_DEFAULT(number, name, form, type, def, lo, hi) d.Take(#name, type{def});
#define ZN_OPTION_SKIP(number, name, form)
    ZN_CONFIG_DIRECTIVES(ZN_OPTION_DEFAULT, ZN_OPTION_SKIP)
    return d.found;
}

// The number option table is searched first, then the directive table through DefaultFinder's int
// overload.
bool NumberDefault(const std::string& key, int& out) {
    for (const auto& option : ConfigOptions::NumberOptions())
        if (SameKey(key, option.key)) return out = option.defaultValue, true;
    DefaultFinder d{key};
    d.number = &out;
    ZN_CONFIG_DIRECTIVES(ZN_OPTION_DEFAULT, ZN_OPTION_SKIP)
    return d.found;
#undef ZN_OPTION_DEFAULT
#undef ZN_OPTION_SKIP
}
#pragma GCC diagnostic pop

// The two per-character hue keys are answered directly. Any other key loses a leading '%' before
// the colour table is searched, so "%PartyMessageColor" is looked up as "PartyMessageColor"; an
// empty key stays empty, matches nothing and gives false.
bool ColourDefault(const std::string& key, int& out) {
    if (SameKey(key, "%SpeechHue")) return out = kSpeechHueDefault, true;
    if (SameKey(key, "%EmoteHue")) return out = kEmoteHueDefault, true;
    const std::string plain = !key.empty() && key[0] == '%' ? key.substr(1) : key;
    for (const auto& option : ConfigOptions::ColourOptions())
        if (SameKey(plain, option.key)) return out = option.defaultValue, true;
    return false;
}

// Only the text option table holds these defaults; radio items reset through it.
bool TextDefault(const std::string& key, std::string& out) {
    for (const auto& option : ConfigOptions::TextOptions())
        if (SameKey(key, option.key)) return out = option.defaultValue, true;
    return false;
}

// Only sliders need the track width. A kind not listed gives nullptr, which Build skips.
std::unique_ptr<COptionItem> Make(const OptionsSection::ItemSpec& spec, int trackWidth) {
    using OptionsSection::ItemKind;
    switch (spec.kind) {
    case ItemKind::Checkbox: return std::make_unique<CCheckboxItem>(spec);
    case ItemKind::Colour: return std::make_unique<CColourItem>(spec);
    case ItemKind::Radio: return std::make_unique<CRadioItem>(spec);
    case ItemKind::Font: return std::make_unique<CFontItem>(spec);
    case ItemKind::Slider: return std::make_unique<CSliderItem>(spec, trackWidth);
    case ItemKind::Label: return std::make_unique<CLabelItem>(spec);
    }
    return nullptr;
}

}  // namespace OptionItems

using namespace OptionItems;

// --- the common label -------------------------------------------------------------------------

int COptionItem::LabelHeight(int wrap) const {
    // An empty label takes no height. The label style is set while measuring so the height matches
    // the font DrawText uses.
    if (label.empty()) return 0;
    LabelStyle style;
    return UnicodeCalcInfo(label.data(), label.size(), wrap).height;
}

// The extra pixel is the gap below the label that the radio, font and slider items also leave
// before their rows.
int COptionItem::Height() const { return LabelHeight(labelWrap_) + 1; }

// Drawn at labelLeft_ and wrapped at labelWrap_, which the subclasses change; ox and oy carry the
// window's screen position, top the item's offset inside it.
void COptionItem::DrawText(const Surface& screen, int ox, int oy, int top, const Rect& clip) const {
    if (label.empty()) return;
    LabelStyle style;
    DrawUnicodeWrapped(screen, label, ox + labelLeft_, oy + top, labelWrap_, kTextColour, clip);
}

// --- checkbox ---------------------------------------------------------------------------------

CCheckboxItem::CCheckboxItem(const OptionsSection::ItemSpec& spec) : COptionItem(spec), restart(spec.restart) {
    // A restart option shows its pending value when one is set, so reopening the window shows a
    // choice that waits for a restart. An ordinary switch is read straight from its flag; a key
    // known to neither leaves the box unticked.
    if (restart) {
        if (Config::RestartOption* r = Config::FindRestartOption(key)) value = r->pendingSet ? r->pending : *r->value;
    } else if (bool* flag = Config::SwitchOption(key)) {
        value = *flag;
    }
}

void CCheckboxItem::DrawArt(const Surface& image, int top) const { PutArt(image, value ? kCheckOn : kCheckOff, kLeft, top); }

// Only a press inside the box art for the current state toggles. Returning false means the item is
// not kept pressed, so dragging afterwards cannot toggle it again.
bool CCheckboxItem::Click(int x, int y, int top) {
    const int art = value ? kCheckOn : kCheckOff;
    if (x >= kLeft && x < kLeft + ArtWidth(art) && y >= top && y < top + ArtHeight(art)) value = !value;
    return false;
}

// A restart option is compared with its pending value (or the current one when none is pending),
// and restartNeeded is set only when they differ; the new value is always stored as pending. An
// ordinary switch is written at once, then full screen is always passed to its hook, while sound
// and music hooks run only when the flag actually changed.
void CCheckboxItem::Apply(bool& restartNeeded) {
    if (restart) {
        Config::RestartOption* r = Config::FindRestartOption(key);
        if (!r) return;
        const bool before = r->pendingSet ? r->pending : *r->value;
        if (value != before) restartNeeded = true;
        Config::SetPendingRestartOption(key, value);
        return;
    }
    bool* flag = Config::SwitchOption(key);
    if (!flag) return;
    const bool changed = *flag != value;
    *flag = value;
    const OptionsHooks& h = Hooks();
    if (SameKey(key, "FullScreen")) {
        if (h.setFullScreen) h.setFullScreen(value);
    } else if (SameKey(key, "Sound")) {
        if (changed && h.soundSwitched) h.soundSwitched(value);
    } else if (SameKey(key, "Music")) {
        if (changed && h.musicSwitched) h.musicSwitched(value);
    }
    // "TranslationServerAutomatic": a ticked box means automatic translation, which the flag
    // itself switches; the pop-up help flags are read where they are used, so they hold at
    // once.
}

// Returns false both for a key without a default and for a value already at its default, so the
// window only recomposes when something changed.
bool CCheckboxItem::Reset() {
    bool def = false;
    if (!SwitchDefault(key, def) || def == value) return false;
    value = def;
    return true;
}

// --- colour and hue ---------------------------------------------------------------------------

CColourItem::CColourItem(const OptionsSection::ItemSpec& spec) : COptionItem(spec), hue(spec.hue) {
    // The per-character hues come from the slot SlotForHues picks, the party colour from its own
    // setting, and any other key from the integer settings; an unknown key leaves 0.
    if (SameKey(key, "%SpeechHue")) value = Config::charSpeechHues[size_t(SlotForHues())];
    else if (SameKey(key, "%EmoteHue")) value = Config::charEmoteHues[size_t(SlotForHues())];
    else if (SameKey(key, "%PartyMessageColor")) value = Config::PartyMessageColor;
    else if (int* setting = Config::IntSetting(key)) value = *setting;
}

uint16_t CColourItem::Shown() const {
    // A hue item shows colour 16 of its hue; a colour item already holds a 5-5-5 colour, of which
    // only the low 15 bits are shown.
    if (hue) return HueColour(value, 16);
    return uint16_t(value & 0x7FFF);
}

void CColourItem::DrawArt(const Surface& image, int top) const {
    const int w = ArtWidth(kSwatch), h = ArtHeight(kSwatch);
    // The swatch's transparent pixels show the colour: the colour goes under the art. A
    // black colour would be transparent itself in the image, so it is the darkest grey.
    uint16_t colour = Shown();
    // Pix::Make(1, 1, 1) is the darkest grey, standing in for black under the swatch.
    if (colour == 0) colour = Pix::Make(1, 1, 1);
    // The fill is limited to the part of the swatch inside the image, so only the image's own
    // pixels are written.
    const Rect box = Rect{kLeft, top, kLeft + w, top + h}.Intersect(image.Bounds());
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) *image.At(x, y) = colour;
    PutArt(image, kSwatch, kLeft, top);
}

// The picker opens only for a press inside the swatch and only when the window has set openPicker,
// which Build does for every colour item.
bool CColourItem::Click(int x, int y, int top) {
    if (x >= kLeft && x < kLeft + ArtWidth(kSwatch) && y >= top && y < top + ArtHeight(kSwatch) && openPicker)
        openPicker(*this);
    return false;
}

// A colour item stores the 5-5-5 colour of the picked hue, so its Shown() needs no further
// conversion.
void CColourItem::Pick(int hueNumber) { value = hue ? hueNumber : HueColour(hueNumber, 16); }

// Speech and emote hues also go to CApp's current hues, so the new hue applies to the next message
// without a reload.
void CColourItem::Apply(bool&) {
    if (SameKey(key, "%SpeechHue") || SameKey(key, "%EmoteHue")) {
        const size_t slot = size_t(SlotForHues());
        // Saved with the character data.
        if (SameKey(key, "%SpeechHue")) Config::charSpeechHues[slot] = uint16_t(value), CApp::speechHue = uint16_t(value);
        else Config::charEmoteHues[slot] = uint16_t(value), CApp::emoteHue = uint16_t(value);
    } else if (SameKey(key, "%PartyMessageColor")) {
        Config::PartyMessageColor = value;
    } else if (int* setting = Config::IntSetting(key)) {
        *setting = value;
    }
}

bool CColourItem::Reset() {
    int def = 0;
    if (!ColourDefault(key, def) || def == value) return false;
    value = def;
    return true;
}

// --- radio ------------------------------------------------------------------------------------

CRadioItem::CRadioItem(const OptionsSection::ItemSpec& spec) : COptionItem(spec), choices(spec.choices) {
    // Radio items put their label at kLeft and wrap it wider. The value is the text option with
    // the same key; when none matches, value stays empty and Chosen shows the first row.
    labelLeft_ = kLeft;
    labelWrap_ = kRadioWrap;
    for (const auto& option : ConfigOptions::TextOptions())
        if (SameKey(key, option.key)) value = *option.value;
}

// For example, a label 14 high with three choices is 14 + 1 + 3 * 25 = 90 pixels.
int CRadioItem::Height() const { return LabelHeight(labelWrap_) + 1 + kRowStep * int(choices.size()); }

// Each choice is narrowed to bytes and compared with value; a choice holding any character at or
// above 128 is never counted as a match. With no match, or no choices, row 0 is shown.
int CRadioItem::Chosen() const {
    for (size_t i = 0; i < choices.size(); ++i) {
        std::string narrow(choices[i].begin(), choices[i].end());
        bool same = narrow.size() == choices[i].size();
        for (size_t c = 0; same && c < choices[i].size(); ++c) same = choices[i][c] < 128;
        if (same && narrow == value) return int(i);
    }
    return 0;
}

void CRadioItem::DrawArt(const Surface& image, int top) const {
    // The rows start below the label and its gap; DrawText and Click use the same offset, so the
    // three must stay in step.
    const int rows = top + LabelHeight(labelWrap_) + 1;
    const int chosen = Chosen();
    for (int i = 0; i < int(choices.size()); ++i) PutArt(image, i == chosen ? kRadioOn : kRadioOff, kLeft, rows + kRowStep * i);
}

void CRadioItem::DrawText(const Surface& screen, int ox, int oy, int top, const Rect& clip) const {
    COptionItem::DrawText(screen, ox, oy, top, clip);
    const int rows = top + LabelHeight(labelWrap_) + 1;
    // The choice text starts 6 pixels right of the radio art; a missing art is counted as 1 wide.
    const int textX = kLeft + std::max(ArtWidth(kRadioOff), 1) + 6;
    LabelStyle style;
    for (size_t i = 0; i < choices.size(); ++i)
        DrawUnicodeText(screen, choices[i], ox + textX, oy + rows + kRowStep * int(i), kTextColour, clip);
}

// Only the height picks a row. A press above the rows gives row 0 and one below them the last row;
// for example, with the rows starting 15 below top, a press 75 below top is (75 - 15) / 25 = row
// 2. The value is rebuilt from that choice, with '?' for each character at or above 128.
bool CRadioItem::Click(int, int y, int top) {
    if (choices.empty()) return false;
    const int rows = top + LabelHeight(labelWrap_) + 1;
    const int row = std::clamp(y < rows ? 0 : (y - rows) / kRowStep, 0, int(choices.size()) - 1);
    value.clear();
    for (char16_t c : choices[size_t(row)]) value += c < 128 ? char(c) : '?';
    return false;
}

// The key and text are handed to SetSavedRadioConfigOption as C strings.
void CRadioItem::Apply(bool&) { SetSavedRadioConfigOption(key.c_str(), value.c_str()); }

bool CRadioItem::Reset() {
    std::string def;
    if (!TextDefault(key, def) || def == value) return false;
    value = def;
    return true;
}

// --- font -------------------------------------------------------------------------------------

CFontItem::CFontItem(const OptionsSection::ItemSpec& spec) : COptionItem(spec) {
    // The value is the chosen font index, read from the integer setting with the same key.
    labelLeft_ = kLeft;
    if (int* setting = Config::IntSetting(key)) value = *setting;
}

int CFontItem::Height() const { return LabelHeight(labelWrap_) + 1 + kRowStep * kFonts; }

void CFontItem::DrawArt(const Surface& image, int top) const {
    const int rows = top + LabelHeight(labelWrap_) + 1;
    // Exactly one circle is marked when value is 0, 1 or 2; any other value marks none.
    for (int i = 0; i < kFonts; ++i) PutArt(image, i == value ? kRadioOn : kRadioOff, kLeft, rows + kRowStep * i);
}

void CFontItem::DrawText(const Surface& screen, int ox, int oy, int top, const Rect& clip) const {
    COptionItem::DrawText(screen, ox, oy, top, clip);
    const int rows = top + LabelHeight(labelWrap_) + 1;
    const int textX = kLeft + std::max(ArtWidth(kRadioOff), 1) + 6;
    // Each sample line is drawn in its own font: a new LabelStyle per row selects font i and
    // restores the previous style at the end of the iteration.
    for (int i = 0; i < kFonts; ++i) {
        LabelStyle style(i);
        DrawUnicodeText(screen, u"This Font", ox + textX, oy + rows + kRowStep * i, kTextColour, clip);
    }
}

bool CFontItem::Click(int, int y, int top) {
    const int rows = top + LabelHeight(labelWrap_) + 1;
    // As for radio rows, the height picks the row, clamped to the three fonts.
    value = std::clamp(y < rows ? 0 : (y - rows) / kRowStep, 0, kFonts - 1);
    return false;
}

void CFontItem::Apply(bool&) {
    if (int* setting = Config::IntSetting(key)) *setting = value;
}

bool CFontItem::Reset() {
    int def = 0;
    if (!NumberDefault(key, def) || def == value) return false;
    value = def;
    return true;
}

// --- slider -----------------------------------------------------------------------------------

CSliderItem::CSliderItem(const OptionsSection::ItemSpec& spec, int width)
    : COptionItem(spec), minimum(spec.minimum), maximum(spec.maximum), trackWidth(std::max(1, width)) {
    labelLeft_ = kLeft;
    if (int* setting = Config::IntSetting(key)) value = *setting;
}

int CSliderItem::Height() const {
    // The row under the label is as tall as the taller of track end and thumb, plus one pixel
    // below it.
    return LabelHeight(labelWrap_) + 1 + std::max(ArtHeight(kTrackLeft), ArtHeight(kThumb)) + 1;
}

// Maps the value onto the thumb's travel. For example, with minimum 0, maximum 100, an 80-wide
// track and a 10-wide thumb, span is 70 and value 50 puts the thumb at kLeft + 50 * 70 / 100 =
// kLeft + 35. A range of at least 1 keeps minimum == maximum from dividing by zero, and the 64-bit
// product keeps a large value times a wide span from overflowing.
int CSliderItem::ThumbX() const {
    const int range = std::max(1, maximum - minimum);
    const int span = std::max(0, trackWidth - ArtWidth(kThumb));
    const long long at = std::clamp(value, minimum, maximum) - minimum;
    return kLeft + int(at * span / range);
}

// The five track pieces are placed one after another at their own widths, then the thumb is drawn
// over them, so the thumb always shows on top.
void CSliderItem::DrawArt(const Surface& image, int top) const {
    const int y = top + LabelHeight(labelWrap_) + 1;
    int x = kLeft;
    const int arts[5] = {kTrackLeft, kTrackMiddle, kTrackMiddle, kTrackMiddle, kTrackRight};
    for (int art : arts) {
        PutArt(image, art, x, y);
        x += ArtWidth(art);
    }
    PutArt(image, kThumb, ThumbX(), y);
}

void CSliderItem::DrawText(const Surface& screen, int ox, int oy, int top, const Rect& clip) const {
    COptionItem::DrawText(screen, ox, oy, top, clip);
    const int y = top + LabelHeight(labelWrap_) + 1;
    // The number is ASCII digits widened to UTF-16 and drawn 6 pixels right of the track.
    const std::string number = std::to_string(value);
    LabelStyle style;
    DrawUnicodeText(screen, std::u16string(number.begin(), number.end()), ox + kLeft + trackWidth + 6, oy + y,
                    kTextColour, clip);
}

// Returns true so the window keeps the slider pressed and calls Click again on every captured
// move, which is how dragging works. Left of the track gives minimum, at or past its right end
// maximum, otherwise a linear share: with minimum 0, maximum 255 and an 80-wide track, a press 40
// in gives 255 * 40 / 80 = 127. trackWidth is at least 1, so this never divides by zero.
bool CSliderItem::Click(int x, int, int) {
    if (x < kLeft) value = minimum;
    else if (x >= kLeft + trackWidth) value = maximum;
    else value = minimum + int((long long)(maximum - minimum) * (x - kLeft) / trackWidth);
    return true;
}

// The circle radius takes effect at once and the screen is redrawn. The volume hook gets both
// volumes after this one was stored, so it sees the new value together with the other, unchanged
// one.
void CSliderItem::Apply(bool&) {
    int* setting = Config::IntSetting(key);
    if (!setting) return;
    *setting = value;
    if (SameKey(key, "CircleTransRadius")) {
        SetCircleRadius(value);
        if (Hooks().redrawScreen) Hooks().redrawScreen();
    } else if ((SameKey(key, "SoundVol") || SameKey(key, "MusicVol")) && Hooks().volumesChanged) {
        Hooks().volumesChanged(Config::SoundVol, Config::MusicVol);
    }
}

bool CSliderItem::Reset() {
    int def = 0;
    if (!NumberDefault(key, def) || def == value) return false;
    value = def;
    return true;
}

// A label item draws only its text at kLeft; it keeps the base class's height, no art, no clicks
// and no value.
CLabelItem::CLabelItem(const OptionsSection::ItemSpec& spec) : COptionItem(spec) { labelLeft_ = kLeft; }
