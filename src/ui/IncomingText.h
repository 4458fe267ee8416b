// Text the server sends to be read: speech (0x1C, 0xAE) and localized messages (0xC1, 0xCC),
// routed by message type to a bark over the speaker, a system bark or nowhere, and every
// shown line kept in the journal.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class CClientSock;
class CPacketReader;
class CDynamicObj;
class CBarkGump;
class CItemPropGump;

namespace IncomingText {

// Names are at most this many characters, texts at most kMaxText.
inline constexpr size_t kMaxName = 30;
inline constexpr size_t kMaxText = 1023;
// Barks over an object wrap at 200 pixels, barks without one at 320.
inline constexpr int kObjectWrap = 200;
inline constexpr int kSystemWrap = 320;

struct Message {
    uint32_t serial = 0xFFFFFFFF;
    uint16_t graphic = 0;
    int type = 0;
    uint16_t hue = 0;
    uint16_t font = 0;
    std::string name;
    bool unicode = false;
    std::string text;       // when !unicode
    std::u16string text16;  // when unicode
};

enum class Route { Hidden, Overhead, System };

// Where a message of this type goes: types 1, 5 and 10 and above are not shown; the others
// go over the speaker when it exists and is not ignored, else to the system area.
Route RouteFor(int type, bool speakerShown);

// Drops control characters and cuts to `limit` characters.
std::string Clean(std::string_view text, size_t limit);
std::u16string Clean(std::u16string_view text, size_t limit);

// Shows a message as its type asks; returns where it went.
Route Show(Message message);

// Text over an object or in the system area, with its journal line. `unicode` texts are
// drawn with the Unicode font.
CBarkGump* ShowOverhead(CDynamicObj& speaker, std::string_view text, uint16_t hue, int font);
CBarkGump* ShowOverhead(CDynamicObj& speaker, std::u16string_view text, uint16_t hue);
CBarkGump* ShowSystem(std::string_view text, uint16_t hue, int font);
CBarkGump* ShowSystem(std::u16string_view text, uint16_t hue);

// A property text over an object (an item property window, which expires like a bark
// unless told otherwise); not kept in the journal.
CItemPropGump* ShowProperties(CDynamicObj& object, std::u16string_view text, uint16_t hue);

// The speakers whose speech is not shown over them.
void SetIgnored(uint32_t serial, bool ignored);
bool IsIgnored(uint32_t serial);
void ClearIgnored();

void RegisterPackets();
// Runs the handler of the packet's id; false when it is not one of these packets.
bool Dispatch(CClientSock& from, CPacketReader& packet);

}  // namespace IncomingText
