// The requests that windows, the mouse, the keyboard and the macros send: each function
// builds the exact bytes of one request and hands them to the main client socket. All
// return false when there is no main client socket or the request could not be built.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ClientRequests {

// Fixed-length requests.
// direction: map direction, bit 7 set when running; key: the walk key taken for the step.
bool Walk(uint8_t direction, uint8_t sequence, uint32_t key);                // 0x02
// Asks the server to place the player again after an acknowledgement the walk did not
// expect.
bool MoveResync();                                                           // 0x22
bool Attack(uint32_t mobile);                                                // 0x05
bool Use(uint32_t object);                                                   // 0x06
bool PickUp(uint32_t item, uint16_t amount);                                 // 0x07
// Drop: container -1 (0xFFFFFFFF) for the ground; x and y 0xFFFF onto an object.
bool Drop(uint32_t item, uint16_t x, uint16_t y, int8_t z, uint32_t container);  // 0x08
bool Look(uint32_t object);                                                  // 0x09
bool Equip(uint32_t item, uint8_t layer, uint32_t mobile);                   // 0x13
bool ResurrectionChoice(uint8_t choice);                                     // 0x2C
enum StatusKind : uint8_t { kStatus = 4, kSkills = 5 };
bool StatusRequest(uint8_t kind, uint32_t serial);                           // 0x34
bool MapPinEdit(uint32_t map, uint8_t action, uint8_t pin, uint16_t x, uint16_t y);  // 0x56
// war: 1 war, 0 peace; lastBytes: bytes 2-4 of the last war-mode packet received.
bool WarMode(uint8_t war, const uint8_t lastBytes[3]);                       // 0x72
bool KeepAlive();                                                            // 0x73
bool Rename(uint32_t mobile, std::string_view name);                         // 0x75
bool MenuChoice(uint32_t menu, uint16_t menuId, uint16_t entry, uint16_t graphic, uint16_t hue);  // 0x7D
bool BookHeader(uint32_t book, std::string_view title, std::string_view author);  // 0x93
bool HueChosen(uint32_t serial, uint16_t value, uint16_t hue);               // 0x95
bool HelpRequest();                                                          // 0x9B
bool HelpTextRequest(uint32_t serial, const char language[3]);               // 0xB6
// type 0 object, 1 location; the cursor id and flags echo the server's request.
bool TargetResponse(uint8_t type, uint32_t cursorId, uint8_t flags, uint32_t serial, uint16_t x, uint16_t y,
                    int16_t z, uint16_t graphic);                            // 0x6C

// Variable-length requests.
bool TextCommand(uint8_t type, std::string_view text);                       // 0x12
bool SkillLock(uint16_t skill, uint8_t state);                               // 0x3A
struct BoughtItem {
    uint8_t kept;  // the byte kept with the offered item
    uint32_t serial;
    uint16_t amount;
};
bool BuyItems(uint32_t vendor, const std::vector<BoughtItem>& items);        // 0x3B
struct SoldItem {
    uint32_t serial;
    uint16_t amount;
};
bool SellItems(uint32_t vendor, const std::vector<SoldItem>& items);         // 0x9F
bool BookPageRequest(uint32_t book, uint16_t page);                          // 0x66
bool BookPageText(uint32_t book, uint16_t page, const std::vector<std::string>& lines);  // 0x66
bool SecureTrade(uint8_t action, uint32_t container, uint32_t value);       // 0x6F
bool BoardAction(uint8_t action, uint32_t board, uint32_t message);          // 0x71
bool BoardPost(uint32_t board, uint32_t replyTo, std::string_view subject, const std::vector<std::string>& lines);  // 0x71
bool NameRequest(uint32_t mobile);                                           // 0x98
bool PromptReply(uint32_t serial, uint32_t promptId, uint32_t type, std::string_view text);  // 0x9A
bool TextEntryReply(uint32_t dialog, uint16_t entry, bool ok, std::string_view text);        // 0xAC
// A character's profile: asked for (mode 0), or the player's own sent back edited (mode 1,
// the text without a terminator; at most 0xFFFF characters fit).
bool ProfileRequest(uint32_t serial);                                        // 0xB8
bool ProfileUpdate(uint32_t serial, std::u16string_view text);              // 0xB8
// Speech (0xAD), plain: the text in UTF-16 with its terminating zero. language: three
// letters and a zero.
bool Speech(uint8_t mode, uint16_t hue, uint16_t font, const char language[4], std::u16string_view text);  // 0xAD
// Speech (0xAD) with keywords: mode OR 0xC0, the count and the ids as 12-bit values packed
// one after another (ids above 0xFFF are left out), then the text in UTF-8 with its zero.
bool KeywordSpeech(uint8_t mode, uint16_t hue, uint16_t font, const char language[4],
                   const std::vector<uint16_t>& ids, std::string_view utf8);  // 0xAD
bool UnicodePromptReply(uint32_t serial, uint32_t promptId, uint32_t type, const uint8_t language[4],
                        std::u16string_view text);                            // 0xC2

// General information (0xBF) sub-commands.
bool ScreenSize(uint32_t width, uint32_t height);                            // 5
bool PartyAddMember(uint32_t serial);                                        // 6.1
bool PartyRemoveMember(uint32_t serial);                                     // 6.2
bool PartyTell(uint32_t member, std::u16string_view text);                   // 6.3
bool PartyMessage(std::u16string_view text);                                 // 6.4
bool PartyFlag(uint8_t flag);                                                // 6.6
// Accepting sends the accept and then the flag in a second request.
bool PartyAccept(uint32_t leader, uint8_t flag);                             // 6.8 + 6.6
bool PartyDecline(uint32_t leader);                                          // 6.9
bool WindowFlag(uint8_t flag);                                               // 7
bool Disarm();                                                               // 9
bool Stun();                                                                 // 10
bool Language(const char language[3]);                                       // 11
bool CloseStatus(uint32_t serial);                                           // 12

}  // namespace ClientRequests
