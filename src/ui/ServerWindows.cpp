// Registration of the server windows' packets.
#include "ui/ServerWindows.h"

#include "net/PacketManager.h"
#include "ui/BookGump.h"
#include "ui/HuePickerGump.h"
#include "ui/ProfileGump.h"
#include "ui/QuestArrowGump.h"
#include "ui/SignGump.h"
#include "ui/TextEntryDialog.h"

// Each packet id is bound to a static handler that reads its own packet; the book uses two ids,
// one whose handler opens it and one that receives its pages.
void ServerWindows::RegisterPackets() {
    PacketManager::RegisterHandler(0xAB, &CTextEntryDialog::OnPacket);
    PacketManager::RegisterHandler(0x93, &CBookGump::OnOpenPacket);
    PacketManager::RegisterHandler(0x66, &CBookGump::OnPagesPacket);
    PacketManager::RegisterHandler(0x8B, &CSignGump::OnPacket);
    PacketManager::RegisterHandler(0xB8, &CProfileGump::OnPacket);
    PacketManager::RegisterHandler(0x95, &CHuePickerGump::OnPacket);
    PacketManager::RegisterHandler(0xBA, &CQuestArrowGump::OnPacket);
}
