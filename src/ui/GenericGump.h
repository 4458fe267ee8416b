// A dialog the server describes (0xB0): a layout of braced commands and a list of texts make
// pictures, frames, texts, buttons, check boxes, radio buttons, text entries and formatted-text
// boxes on pages and in groups; the player's choice goes back as 0xB1.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/Pixel.h"
#include "ui/Gump.h"

class CClientSock;
class CPacketReader;
class CPacketWriter;
class GenericGump;
class HTMLBox;

// One placed thing of a layout, or a group holding others.
struct GumpElement {
    enum Kind : uint8_t {
        kGroup = 0,
        kGumpPic = 1,
        kTilePic = 2,
        kResizePic = 3,
        kText = 4,
        kButton = 5,
        kCheckbox = 6,
        kRadio = 7,
        kTextEntry = 8,
        kCroppedText = 9,
        kHtml = 10,
    };
    enum ButtonFlags : uint8_t { kReplyButton = 1, kPageButton = 2 };

    Kind kind = kGroup;
    GumpElement* parentGroup = nullptr;
    int page = 0;
    int groupId = 0;
    // Where the layout put it (relative to the dialog) and its size; `box` is that rectangle
    // cut to the part of the dialog an element may cover, which is what is drawn and hit.
    int x = 0, y = 0, width = 0, height = 0;
    Rect box;
    int art = 0;   // gump or item art; the hue of texts
    int art2 = 0;  // pressed or set art
    uint16_t hue = 0;  // tile pictures: the hue the art remapping gives
    uint8_t buttonFlags = 0;
    std::u16string text;
    uint32_t elementId = 0;
    int parameter = 0;
    bool state = false;
    std::vector<std::unique_ptr<GumpElement>> children;
    int currentPage = 1;
    HTMLBox* htmlBox = nullptr;  // a child of the dialog, which destroys it

    // The element at a point: a group answers its last child on its page that is hit.
    GumpElement* HitElement(int px, int py);
    bool IsSwitch() const { return kind == kCheckbox || kind == kRadio; }
};

class GenericGump : public CGump {
public:
    static constexpr size_t kMaxCommand = 1023;  // characters of one command
    static constexpr size_t kMaxEntry = 239;     // characters of a text entry
    static constexpr int kMaxGroupDepth = 64;
    static constexpr int kMaxExtent = 2048;       // elements are cut to 0..2048 of the dialog
    static constexpr size_t kMaxReply = 0xFFFF;   // bytes of the reply packet

    // Parses the layout, renders the image and links the dialog top-level.
    GenericGump(int x, int y, std::string_view layout, std::vector<std::u16string> texts, uint32_t serial,
                uint32_t gumpId);
    ~GenericGump() override;

    bool HitTest(int x, int y) override;                   // 4
    void OnLButtonDown(int x, int y) override;             // 5
    void OnLButtonUp(int x, int y) override;               // 6
    void OnRButtonUp(int x, int y) override;               // 8
    void HandleCapturedMouseMove(int x, int y) override;   // 11
    void HandleChar(int code) override;                    // 17
    bool IsGenericGump() const override { return true; }
    bool IsClosable() const override { return disposable; }
    void FinishFocus() override;

    // Builds the reply with this button into w; the switches and entries stop before the
    // packet would pass kMaxReply bytes.
    void BuildReply(CPacketWriter& w, uint32_t buttonId) const;
    // Sends the reply on the main connection; nothing for serial 0 or without a connection.
    bool SendReply(uint32_t buttonId);
    // Renders every shown element into the image, which grows from 1 x 1 to hold them.
    void Rebuild();
    // Renders again only what lies in `area` of the image: for changes that keep every
    // element's rectangle and the set of shown elements (typing, focus, a held button). The
    // pixels are those Rebuild would give.
    void RebuildArea(const Rect& area);

    // The server's close request: every top-level dialog with this gump id replies with
    // the button and is destroyed.
    static void CloseById(uint32_t gumpId, uint32_t buttonId);
    // 0xB0 and the close request (0xBF sub-command 4).
    static void RegisterPackets();
    static void OnOpen(CClientSock& from, CPacketReader& packet);
    static void OnCloseRequest(CClientSock& from, CPacketReader& packet);

    // Calls f(element) for every element of the tree, depth first, in layout order.
    template <typename F>
    void ForEachElement(F&& f) const {
        WalkTree(elements, f, false, 0);
    }
    // The elements shown now (on their page), depth first.
    template <typename F>
    void ForEachShown(F&& f) const {
        WalkTree(elements, f, true, currentPage);
    }
    // The element with this kind and element id, depth first; null when none.
    GumpElement* FindElement(GumpElement::Kind kind, uint32_t elementId) const;
    void SetPage(int newPage);

    uint32_t serial;
    uint32_t gumpId;
    int currentPage = 1;
    bool movable = true;
    bool disposable = true;
    bool closable = true;
    bool dragging = false;
    int pressX = 0, pressY = 0;
    GumpElement* pressedElement = nullptr;
    GumpElement* focusedEntry = nullptr;
    std::vector<std::unique_ptr<GumpElement>> elements;

private:
    // Walks the tree depth first without recursion; `shownOnly` skips what is not on its
    // page (and everything under a group that is not).
    template <typename F>
    static void WalkTree(const std::vector<std::unique_ptr<GumpElement>>& top, F&& f, bool shownOnly,
                         int topPage);
    void Parse(std::string_view layout, const std::vector<std::u16string>& texts);
    // `blank`: nothing is drawn in the image yet (all 0), so art may be copied holes and all.
    void RenderElement(GumpElement& e, const Surface& image, const Rect& area, bool blank = false);
    void DrawText(const GumpElement& e, std::u16string_view text, const Surface& image, const Rect& clip);
    void Press(GumpElement& e);
    // False when the dialog was destroyed.
    bool Release(GumpElement& e, int x, int y);
    bool ShownOnGumpPage(const GumpElement& e) const { return e.page == 0 || e.page == currentPage; }
    void UpdateName();

    std::string nameText_;
    std::vector<uint16_t> scratch_;  // text drawn in the frame's format, before conversion
};

template <typename F>
void GenericGump::WalkTree(const std::vector<std::unique_ptr<GumpElement>>& top, F&& f, bool shownOnly,
                           int topPage) {
    // An explicit stack of (list, next index, page shown in that list).
    struct Level {
        const std::vector<std::unique_ptr<GumpElement>>* list;
        size_t next;
        int page;
        bool every;  // the walk of the whole tree: every page
    };
    std::vector<Level> stack;
    stack.push_back({&top, 0, topPage, !shownOnly});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.list->size()) {
            stack.pop_back();
            continue;
        }
        GumpElement& e = *(*level.list)[level.next++];
        if (!level.every && e.page != 0 && e.page != level.page) continue;
        f(e);
        if (e.kind == GumpElement::kGroup && !e.children.empty())
            stack.push_back({&e.children, 0, e.currentPage, !shownOnly});
    }
}
