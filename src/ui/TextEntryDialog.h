// The server's text entry dialog (0xAB): a prompt, one field for a text or a number, a
// description, OK and (when the server allows it) Cancel; answered with 0xAC.
#pragma once
#include <cstdint>
#include <string>

#include "ui/GumpWidgets.h"

class CClientSock;
class CPacketReader;

class CTextEntryDialog : public CDialogGump {
public:
    enum EntryStyle : uint8_t { kNone = 0, kText = 1, kNumeric = 2 };
    // Entries never hold more, whatever the server allows.
    static constexpr int kMaxEntry = 256;
    static constexpr int kWidth = 320;

    // `limit`: the maximum length of a text, or the maximum value of a number.
    CTextEntryDialog(uint32_t serial, uint16_t replyId, const std::string& prompt, bool cancelAllowed, uint8_t style,
                     uint32_t limit, const std::string& description);
    void OnEnter() override { Answer(true); }
    void OnEscape() override {
        if (cancelAllowed) Answer(false);
    }
    void OnRButtonUp(int, int) override { OnEscape(); }

    // Sends 0xAC (the entry's text, or the number as decimal text, for OK; an empty text for
    // Cancel) and closes the dialog.
    void Answer(bool ok);
    const std::string& EntryText() const;
    static int DialogHeight(const std::string& prompt, const std::string& description);

    // The 0xAB handler.
    static void OnPacket(void* context, CClientSock& from, CPacketReader& packet);

    uint32_t serial;
    uint16_t replyId;
    bool cancelAllowed;
    uint8_t style;
    uint32_t limit;
    CTextEntryGump* entry = nullptr;
};
