// A book window (0x93 opens it, 0x66 fills its pages): two pages side by side with arrows
// to turn them; a writable book edits its lines, title and author and sends the changes
// (0x66 page texts, 0x93 title and author) when it is closed.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ui/GumpWidgets.h"

class CClientSock;
class CPacketReader;

class CBookGump : public CDialogGump {
public:
    static constexpr int kLines = 20;       // lines a page holds
    static constexpr int kLineLength = 79;  // characters a line holds
    static constexpr int kMaxStoredPages = 512;  // pages a writable book keeps at most
    static constexpr int kTitleLength = 60, kAuthorLength = 30;
    static constexpr int kWidth = 460, kHeight = 330;

    struct Page {
        std::string lines[kLines];
        bool known = false;    // its text came from the server (or was typed)
        bool changed = false;  // edited since it came
    };

    CBookGump(uint32_t serial, bool writable, uint8_t flag, uint16_t pageCount, const std::string& title,
              const std::string& author);
    ~CBookGump() override;
    bool IsBookGump() const override { return true; }
    bool IsClosable() const override { return true; }
    void OnEscape() override { Close(); }
    void OnEnter() override;
    void OnRButtonUp(int, int) override { Close(); }
    void HandleChar(int code) override;

    // The pages of a 0x66 packet, read from just after its page count.
    void ReadPages(CPacketReader& packet, uint16_t count);
    void SetHeader(const std::string& title, const std::string& author);
    // Shows the spread whose left page is `page` (odd, from 1); pages whose text is not known
    // are asked for.
    void TurnTo(int page);
    void NextSpread() { TurnTo(current + 2); }
    void PreviousSpread() { TurnTo(current - 2); }
    // Sends the changes of a writable book and closes the window.
    void Close();
    // The page's text as held (null when the book does not hold it).
    const Page* PageAt(int page) const;
    std::string Title() const;
    std::string Author() const;
    static CBookGump* Find(uint32_t serial);

    static void OnOpenPacket(void* context, CClientSock& from, CPacketReader& packet);   // 0x93
    static void OnPagesPacket(void* context, CClientSock& from, CPacketReader& packet);  // 0x66

    uint32_t serial;
    bool writable;
    uint8_t flag;
    int pageCount;
    int current = 1;  // the left page of the spread shown

private:
    Page* Slot(int page, bool create);
    void Show();
    void Keep();  // the typed lines back into the pages
    std::map<int, Page> pages_;  // writable: page number -> page (made when first needed)
    Page shown_[2];              // read-only: the two pages of the spread
    std::string title_, author_;
    bool headerChanged_ = false;
    CTextEntryGump* titleEntry_ = nullptr;
    CTextEntryGump* authorEntry_ = nullptr;
    CLabelGump* titleLabel_ = nullptr;
    CLabelGump* pageNumbers_[2] = {};
    CTextEntryGump* lineEntries_[2][kLines] = {};
    CLabelGump* lineLabels_[2][kLines] = {};
};
