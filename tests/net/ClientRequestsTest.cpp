// The bytes of every client request against its layout, and the packet writer's rules.
#include <functional>

#include "NetTestSupport.h"
#include "net/ClientRequests.h"
#include "net/PacketWriter.h"

using nettest::NetTest;
namespace R = ClientRequests;

namespace {

using Bytes = std::vector<uint8_t>;

// Joins the parts in order into one expected byte string.
Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Copies the string and pads it with zeros to the field width, e.g. text("Rex", 30) gives 'R',
// 'e', 'x' and then 27 zeros; a longer string is cut at the width.
Bytes text(const std::string& s, size_t width) {
    Bytes b(s.begin(), s.end());
    b.resize(width, 0);
    return b;
}

// Pairs a name, used for the failure trace, with a call that returns whether the request was
// accepted and with the exact bytes that call must append.
struct RequestCase {
    const char* name;
    std::function<bool()> send;
    Bytes expected;
};

class ClientRequestsTest : public NetTest {
protected:
    // The constructor body runs after the socket member has been built, so the global main socket
    // points at a live socket for the whole test.
    ClientRequestsTest() {
        ConnectionList::mainSocket = &socket;
        socket.plainSendFlag = 1;  // a game connection: bytes go out as built
    }
    // Cleared because the socket is destroyed with the fixture, and later code would otherwise see
    // a pointer to it.
    ~ClientRequestsTest() override { ConnectionList::mainSocket = nullptr; }
    CClientSock socket;  // unconnected: requests stay in its send buffer
};

TEST_F(ClientRequestsTest, EachRequestHasItsLayout) {
    // The war mode case copies these three bytes after its flag byte, unchanged.
    const uint8_t lastWar[3] = {0x00, 0x32, 0x00};
    // Four bytes, the last one zero, which the Unicode prompt case copies into its language field
    // as given.
    const uint8_t language4[4] = {'E', 'N', 'U', 0};
    // Fields are big-endian: 0x0A0B0C0D goes out as 0A 0B 0C 0D, and 1000 and 2000 as 03 E8 and 07
    // D0. -5 in a byte field is FB, and -3 in a two-byte field is FF FD. Variable packets carry
    // their total length in bytes 1 and 2, e.g. TextCommand(36, "12 0") takes 1 id + 2 length + 1
    // type + 4 characters + 1 zero = 9. The Unicode texts are big-endian 16-bit, so "Hé" gives 00
    // 'H' 00 E9. PartyAccept appends a second 0xBF packet.
    const std::vector<RequestCase> cases = {
        {"0x02 walk", [] { return R::Walk(0x83, 0xFF, 0x0A0B0C0D); }, {0x02, 0x83, 0xFF, 0x0A, 0x0B, 0x0C, 0x0D}},
        {"0x22 resync", [] { return R::MoveResync(); }, {0x22, 0x00, 0x00}},
        {"0x05 attack", [] { return R::Attack(0x00ABCDEF); }, {0x05, 0x00, 0xAB, 0xCD, 0xEF}},
        {"0x06 use paperdoll", [] { return R::Use(0x80000005); }, {0x06, 0x80, 0, 0, 5}},
        {"0x07 pick up", [] { return R::PickUp(0x40000001, 25); }, {0x07, 0x40, 0, 0, 1, 0, 25}},
        {"0x08 drop on ground", [] { return R::Drop(0x40000001, 1000, 2000, -5, 0xFFFFFFFF); },
         {0x08, 0x40, 0, 0, 1, 0x03, 0xE8, 0x07, 0xD0, 0xFB, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"0x08 drop on object", [] { return R::Drop(0x40000001, 0xFFFF, 0xFFFF, 0, 0x40000002); },
         {0x08, 0x40, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0x40, 0, 0, 2}},
        {"0x09 look", [] { return R::Look(7); }, {0x09, 0, 0, 0, 7}},
        {"0x6C target location", [] { return R::TargetResponse(1, 0x01020304, 2, 0, 0x1234, 0x0567, -3, 0x0ABC); },
         {0x6C, 1, 1, 2, 3, 4, 2, 0, 0, 0, 0, 0x12, 0x34, 0x05, 0x67, 0xFF, 0xFD, 0x0A, 0xBC}},
        {"0x13 equip", [] { return R::Equip(0x40000009, 2, 0x00000010); }, {0x13, 0x40, 0, 0, 9, 2, 0, 0, 0, 0x10}},
        {"0x2C resurrection", [] { return R::ResurrectionChoice(2); }, {0x2C, 2}},
        {"0x34 skills", [] { return R::StatusRequest(R::kSkills, 0x1234); }, {0x34, 0xED, 0xED, 0xED, 0xED, 5, 0, 0, 0x12, 0x34}},
        {"0x56 map pin", [] { return R::MapPinEdit(0x40000100, 3, 2, 120, 80); },
         {0x56, 0x40, 0, 1, 0, 3, 2, 0, 120, 0, 80}},
        {"0x72 war mode", [&] { return R::WarMode(1, lastWar); }, {0x72, 1, 0x00, 0x32, 0x00}},
        {"0x73 keep-alive", [] { return R::KeepAlive(); }, {0x73, 0}},
        {"0x75 rename", [] { return R::Rename(0x33, "Rex"); }, concat({{0x75, 0, 0, 0, 0x33}, text("Rex", 30)})},
        {"0x7D menu choice", [] { return R::MenuChoice(0x10, 0x0203, 4, 0x0EED, 0x0481); },
         {0x7D, 0, 0, 0, 0x10, 0x02, 0x03, 0, 4, 0x0E, 0xED, 0x04, 0x81}},
        {"0x7D menu cancel", [] { return R::MenuChoice(0x10, 1, 0, 0, 0); }, {0x7D, 0, 0, 0, 0x10, 0, 1, 0, 0, 0, 0, 0, 0}},
        {"0x93 book header", [] { return R::BookHeader(0x40000002, "Title", "Me"); },
         concat({{0x93, 0x40, 0, 0, 2, 0, 0, 0, 0}, text("Title", 60), text("Me", 30)})},
        {"0x95 hue chosen", [] { return R::HueChosen(0x40000003, 0x0FAB, 0x0021); }, {0x95, 0x40, 0, 0, 3, 0x0F, 0xAB, 0, 0x21}},
        {"0x9B help request", [] { return R::HelpRequest(); }, concat({{0x9B, 0}, Bytes(256, 0)})},
        {"0xB6 help text", [] { return R::HelpTextRequest(0x40000004, "ENU"); }, {0xB6, 0x40, 0, 0, 4, 0, 'E', 'N', 'U'}},
        {"0x12 text command", [] { return R::TextCommand(36, "12 0"); }, {0x12, 0, 9, 36, '1', '2', ' ', '0', 0}},
        {"0x12 empty text", [] { return R::TextCommand(67, ""); }, {0x12, 0, 5, 67, 0}},
        {"0x3A skill lock", [] { return R::SkillLock(0x0102, 2); }, {0x3A, 0, 6, 0x01, 0x02, 2}},
        {"0x3B buy", [] { return R::BuyItems(0x5, {{0x1A, 0x40000001, 3}, {0x1B, 0x40000002, 1}}); },
         {0x3B, 0, 22, 0, 0, 0, 5, 2, 0x1A, 0x40, 0, 0, 1, 0, 3, 0x1B, 0x40, 0, 0, 2, 0, 1}},
        {"0x9F sell", [] { return R::SellItems(0x5, {{0x40000001, 10}}); }, {0x9F, 0, 15, 0, 0, 0, 5, 0, 1, 0x40, 0, 0, 1, 0, 10}},
        {"0x66 page request", [] { return R::BookPageRequest(0x40000002, 4); },
         {0x66, 0, 13, 0x40, 0, 0, 2, 0, 1, 0, 4, 0xFF, 0xFF}},
        {"0x66 page text", [] { return R::BookPageText(0x40000002, 1, {"ab", ""}); },
         {0x66, 0, 17, 0x40, 0, 0, 2, 0, 1, 0, 1, 0, 2, 'a', 'b', 0, 0}},
        {"0x6F trade accept", [] { return R::SecureTrade(2, 0x40000007, 1); },
         {0x6F, 0, 17, 2, 0x40, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0}},
        {"0x71 board action", [] { return R::BoardAction(3, 0x40000008, 0x40000009); },
         {0x71, 0, 12, 3, 0x40, 0, 0, 8, 0x40, 0, 0, 9}},
        {"0x71 board post", [] { return R::BoardPost(0x40000008, 0, "Hi", {"a", "bc"}); },
         {0x71, 0, 24, 5, 0x40, 0, 0, 8, 0, 0, 0, 0, 3, 'H', 'i', 0, 2, 2, 'a', 0, 3, 'b', 'c', 0}},
        {"0x98 name request", [] { return R::NameRequest(0x10); }, {0x98, 0, 7, 0, 0, 0, 0x10}},
        {"0x9A prompt reply", [] { return R::PromptReply(1, 2, 1, "yes"); },
         {0x9A, 0, 19, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 'y', 'e', 's', 0}},
        {"0xAC text entry", [] { return R::TextEntryReply(0x11, 2, true, "42"); },
         {0xAC, 0, 15, 0, 0, 0, 0x11, 0, 2, 1, 0, 3, '4', '2', 0}},
        {"0xC2 unicode prompt", [&] { return R::UnicodePromptReply(1, 2, 1, language4, u"Hé"); },
         {0xC2, 0, 23, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 'E', 'N', 'U', 0, 0, 'H', 0, 0xE9}},
        {"0xBF 5 screen size", [] { return R::ScreenSize(640, 480); }, {0xBF, 0, 13, 0, 5, 0, 0, 2, 0x80, 0, 0, 1, 0xE0}},
        {"0xBF 6.1 party add", [] { return R::PartyAddMember(9); }, {0xBF, 0, 10, 0, 6, 1, 0, 0, 0, 9}},
        {"0xBF 6.2 party remove", [] { return R::PartyRemoveMember(9); }, {0xBF, 0, 10, 0, 6, 2, 0, 0, 0, 9}},
        {"0xBF 6.3 party tell", [] { return R::PartyTell(9, u"yo"); },
         {0xBF, 0, 16, 0, 6, 3, 0, 0, 0, 9, 0, 'y', 0, 'o', 0, 0}},
        {"0xBF 6.4 party message", [] { return R::PartyMessage(u"a"); }, {0xBF, 0, 10, 0, 6, 4, 0, 'a', 0, 0}},
        {"0xBF 6.6 party flag", [] { return R::PartyFlag(1); }, {0xBF, 0, 7, 0, 6, 6, 1}},
        {"0xBF 6.8 party accept", [] { return R::PartyAccept(0x20, 0); },
         {0xBF, 0, 10, 0, 6, 8, 0, 0, 0, 0x20, 0xBF, 0, 7, 0, 6, 6, 0}},
        {"0xBF 6.9 party decline", [] { return R::PartyDecline(0x20); }, {0xBF, 0, 10, 0, 6, 9, 0, 0, 0, 0x20}},
        {"0xBF 7 window flag", [] { return R::WindowFlag(1); }, {0xBF, 0, 6, 0, 7, 1}},
        {"0xBF 9 disarm", [] { return R::Disarm(); }, {0xBF, 0, 5, 0, 9}},
        {"0xBF 10 stun", [] { return R::Stun(); }, {0xBF, 0, 5, 0, 10}},
        {"0xBF 11 language", [] { return R::Language("ENU"); }, {0xBF, 0, 9, 0, 11, 'E', 'N', 'U', 0}},
        {"0xBF 12 close status", [] { return R::CloseStatus(0x77); }, {0xBF, 0, 9, 0, 12, 0, 0, 0, 0x77}},
    };
    // The unconnected socket never drains, so the buffer grows over all cases, and only the bytes
    // after this case's starting length are compared. ASSERT stops the loop at the first refused
    // request.
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        size_t before = socket.SendLength();
        ASSERT_TRUE(c.send());
        Bytes sent(socket.SendBuffer() + before, socket.SendBuffer() + socket.SendLength());
        EXPECT_EQ(sent, c.expected);
    }
}

// With no main socket, the request reports failure and nothing reaches the fixture's socket.
TEST_F(ClientRequestsTest, RequestsWithoutAMainSocketAreNotSent) {
    ConnectionList::mainSocket = nullptr;
    EXPECT_FALSE(R::Use(1));
    EXPECT_EQ(socket.SendLength(), 0u);
}

// Only the id and four bytes are written, yet the packet goes out at ten bytes, the same length as
// the skills request in the table, with zeros filling the rest.
TEST_F(ClientRequestsTest, FixedPacketFilledShortIsPaddedToItsLength) {
    CPacketWriter w(0x34);
    w.Put32(0xEDEDEDED);
    ASSERT_TRUE(PacketManager::Send(&socket, w));
    EXPECT_EQ(Bytes(socket.SendBuffer(), socket.SendBuffer() + socket.SendLength()),
              (Bytes{0x34, 0xED, 0xED, 0xED, 0xED, 0, 0, 0, 0, 0}));
    // The send statistics count the packet once under its id, at its padded size.
    EXPECT_EQ(socket.sendStats.count[0x34], 1u);
    EXPECT_EQ(socket.sendStats.TotalBytes(), 10u);
}

// The keep-alive is two bytes long, as in the table, so an id plus two bytes is one byte over and
// is refused. The second writer gets 80000 bytes, more than the two-byte length field can express;
// it is marked failed and refused. Neither leaves any bytes in the buffer.
TEST_F(ClientRequestsTest, OverfilledOrOverflowingPacketIsRefused) {
    CPacketWriter fixed(0x73);
    fixed.Put8(0);
    fixed.Put8(0);
    EXPECT_FALSE(PacketManager::Send(&socket, fixed));
    CPacketWriter huge(0x12);
    std::vector<uint8_t> block(40000, 'x');
    huge.PutBytes(block.data(), block.size());
    huge.PutBytes(block.data(), block.size());
    EXPECT_TRUE(huge.Failed());
    EXPECT_FALSE(PacketManager::Send(&socket, huge));
    EXPECT_EQ(socket.SendLength(), 0u);
    EXPECT_TRUE(TraceContains("CPacketWriter::Finish: packet 0x73 filled with 3 bytes, its length is 2"));
}

// Writes a zero count first, goes back to its position to patch in 1, then returns to the end that
// was recorded before the patch. The result equals the table's one-item sell request of 15 bytes.
TEST_F(ClientRequestsTest, WriterPositionCanBeMovedToPatchAField) {
    CPacketWriter w(0x9F);
    w.Put32(5);
    size_t countAt = w.Position();
    w.Put16(0);
    w.Put32(0x40000001);
    w.Put16(1);
    size_t end = w.Position();
    w.SetPosition(countAt);
    w.Put16(1);
    w.SetPosition(end);
    ASSERT_TRUE(PacketManager::Send(&socket, w));
    EXPECT_EQ(Bytes(socket.SendBuffer(), socket.SendBuffer() + socket.SendLength()),
              (Bytes{0x9F, 0, 15, 0, 0, 0, 5, 0, 1, 0x40, 0, 0, 1, 0, 1}));
}

}  // namespace
