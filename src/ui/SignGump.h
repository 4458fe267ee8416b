// A sign's window (0x8B): its art (or a plain background), the title and the text on it.
#pragma once
#include <cstdint>
#include <string>

#include "ui/GumpWidgets.h"

class CClientSock;
class CPacketReader;

class CSignGump : public CDialogGump {
public:
    static constexpr int kWidth = 300, kHeight = 200;
    CSignGump(uint32_t serial, int art, const std::string& title, const std::string& body);
    bool IsSignGump() const override { return true; }
    bool IsClosable() const override { return true; }
    void OnEscape() override { delete this; }
    void OnEnter() override { delete this; }
    void OnRButtonUp(int, int) override { delete this; }
    static CSignGump* Find(uint32_t serial);
    static void OnPacket(void* context, CClientSock& from, CPacketReader& packet);  // 0x8B
    uint32_t serial;
};
