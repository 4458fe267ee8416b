// A character's profile window (0xB8): the title, the server's text, and the profile itself,
// which the player edits in the own window and which is sent back (0xB8 update) on closing.
#pragma once
#include <cstdint>
#include <string>

#include "ui/GumpWidgets.h"

class CClientSock;
class CPacketReader;
class HTMLBox;

// A multi-line Unicode text field: typed characters are appended, Enter starts a new line,
// Backspace removes the last character; the text wraps at the field's width.
class CProfileTextGump : public CGump {
public:
    static constexpr size_t kMaxLength = 2000;
    CProfileTextGump(int x, int y, CGump* parent, int width, int height);
    bool HitTest(int x, int y) override { return x >= 0 && y >= 0 && x < width && y < height; }
    bool IsUnicodeInputControlGump() const override { return true; }
    void OnLButtonDown(int x, int y) override;
    void HandleChar(int code) override;
    void Draw(const Rect& clip) override;
    void SetText(std::u16string_view text);
    const std::u16string& Text() const { return text_; }
    bool changed = false;

private:
    std::u16string text_;
};

class CProfileGump : public CDialogGump {
public:
    static constexpr int kWidth = 320, kHeight = 340;
    // Texts longer than this are cut as they are read.
    static constexpr size_t kMaxText = 2000;
    CProfileGump(uint32_t serial, const std::string& title, const std::u16string& text,
                 const std::u16string& profile, bool editable);
    bool IsProfileGump() const override { return true; }
    bool IsClosable() const override { return true; }
    void OnEscape() override { Close(); }
    void OnRButtonUp(int, int) override { Close(); }
    // New texts from the server; the profile is kept while the player is editing it.
    void SetTexts(const std::string& title, const std::u16string& text, const std::u16string& profile);
    // Sends the edited profile (own window, when changed) and closes.
    void Close();
    std::u16string Profile() const;
    static CProfileGump* Find(uint32_t serial);
    // Asks the server for a character's profile.
    static void Request(uint32_t serial);
    static void OnPacket(void* context, CClientSock& from, CPacketReader& packet);  // 0xB8

    uint32_t serial;
    bool editable;

private:
    CLabelGump* title_ = nullptr;
    HTMLBox* text_ = nullptr;
    HTMLBox* shownProfile_ = nullptr;
    CProfileTextGump* editor_ = nullptr;
};
