// Answers of the client's small windows: text entry replies, book pages and headers, the
// chosen hue and profile updates decoded into the log; a profile request answered with the
// profile (the default one, then the one the client sent back), laid out by hand.
#include "ShardTestSupport.h"

#include <gtest/gtest.h>

namespace shardtest {
namespace {

class Dialogs : public ShardFixture {
protected:
    // Logs alice in as Arden Vale and reads until 0xBE, taking the player serial from bytes 1 to 4
    // of 0x1B. It then drains until 50 ms pass with nothing, so later Answers calls see only their
    // own replies, and it returns null if the character list is never reached.
    std::unique_ptr<TestClient> EnterAlice() {
        AddCharacter("alice", 0, "Arden Vale");
        StartShard();
        auto game = ReachCharacterList("alice", "wonderland");
        if (!game) return nullptr;
        game->Send(PlayCharacter("Arden Vale", 0));
        while (auto p = game->Read()) {
            if ((*p)[0] == 0x1B) player = Be32(*p, 1);
            if ((*p)[0] == 0xBE) break;
        }
        while (game->Read(50)) {}
        return game;
    }
    // Sends the request and gathers every packet until a read waits 100 ms with nothing; an empty
    // result means the shard sent no reply.
    std::vector<Bytes> Answers(TestClient& game, const Bytes& request) {
        game.Send(request);
        std::vector<Bytes> got;
        while (auto p = game.Read(100)) got.push_back(*p);
        return got;
    }
    bool Logged(const std::string& text) const { return logText.find(text) != std::string::npos; }
    // 0xB8 as the shard sends it: serial, title and zero, two UTF-16 texts with zero units.
    static Bytes Profile(uint32_t serial, const std::string& title, const std::u16string& text,
                         const std::u16string& profile) {
        Req r(0xB8, true);
        r.U32(serial);
        // Title characters are written one byte each, so only single-byte characters fit.
        for (char ch : title) r.U8(static_cast<uint8_t>(ch));
        r.U8(0);
        for (char16_t u : text) r.U16(u);
        r.U16(0);
        for (char16_t u : profile) r.U16(u);
        return r.U16(0).Done();
    }

    uint32_t player = 0;
};

using Packets = std::vector<Bytes>;

TEST_F(Dialogs, TextEntryRepliesAreDecoded) {
    auto game = EnterAlice();
    ASSERT_TRUE(game);
    Req r(0xAC, true);
    // Dialog serial, entry id 7, ok flag 1, then a text length of 4 that counts "Rex" and its
    // closing zero byte.
    r.U32(0x00ABCDEF).U16(7).U8(1).U16(4);
    for (char ch : std::string("Rex")) r.U8(static_cast<uint8_t>(ch));
    EXPECT_TRUE(Answers(*game, r.U8(0).Done()).empty());
    EXPECT_TRUE(Logged("decoded 0xAC dialog=0x00ABCDEF entry=7 ok=1 text=\"Rex\"")) << logText;
}

TEST_F(Dialogs, AProfileRequestIsAnsweredAndAnUpdateIsKept) {
    auto game = EnterAlice();
    ASSERT_TRUE(game);
    Req ask(0xB8, true);
    // Type 0 asks for the profile of the given serial.
    ask.U8(0).U32(player);
    const Bytes request = ask.Done();
    EXPECT_EQ(Answers(*game, request),
              (Packets{Profile(player, "Arden Vale", u"Velmar Online", u"A traveller of Velmar.")}));
    EXPECT_TRUE(Logged("decoded 0xB8 request serial=0x")) << logText;
    Req update(0xB8, true);
    // Type 1 is an update: U16(1) is logged as type=1 and U16(3) counts the three UTF-16 units of
    // "Hi!", which is sent without a closing zero.
    update.U8(1).U32(player).U16(1).U16(3);
    for (char16_t u : std::u16string(u"Hi!")) update.U16(u);
    EXPECT_TRUE(Answers(*game, update.Done()).empty());
    EXPECT_TRUE(Logged("type=1 text=\"Hi!\"")) << logText;
    // The same request now returns the updated text in place of the default profile.
    EXPECT_EQ(Answers(*game, request), (Packets{Profile(player, "Arden Vale", u"Velmar Online", u"Hi!")}));
    // Another serial's profile has no name here.
    Req other(0xB8, true);
    other.U8(0).U32(0x00000999);
    EXPECT_EQ(Answers(*game, other.Done()), (Packets{Profile(0x999, "Unknown", u"Velmar Online", u"A traveller of Velmar.")}));
}

TEST_F(Dialogs, BookPagesHeadersAndHuesAreDecoded) {
    auto game = EnterAlice();
    ASSERT_TRUE(game);
    Req pages(0x66, true);
    // Book serial and a page count of two: page 3 with 0xFFFF lines, which is logged as a request,
    // then page 1 with two lines, each ended by a zero byte.
    pages.U32(0x40000050).U16(2).U16(3).U16(0xFFFF).U16(1).U16(2);
    for (char ch : std::string("Day one")) pages.U8(static_cast<uint8_t>(ch));
    pages.U8(0).U8('x').U8(0);
    EXPECT_TRUE(Answers(*game, pages.Done()).empty());
    EXPECT_TRUE(Logged("decoded 0x66 book=0x40000050 page=3 request")) << logText;
    EXPECT_TRUE(Logged("decoded 0x66 book=0x40000050 page=1 lines=[\"Day one\",\"x\"]")) << logText;
    Req header(0x93, false);
    // Title and author are fixed-width fields of 60 and 30 bytes.
    header.U32(0x40000050).U8(0).U8(0).U16(0).Text("Diary II", 60).Text("Me", 30);
    EXPECT_TRUE(Answers(*game, header.Done()).empty());
    EXPECT_TRUE(Logged("decoded 0x93 book=0x40000050 title=\"Diary II\" author=\"Me\"")) << logText;
    Req hue(0x95, false);
    // 0x1234 is logged as value=4660 in decimal.
    hue.U32(0x40000088).U16(0x1234).U16(113);
    EXPECT_TRUE(Answers(*game, hue.Done()).empty());
    EXPECT_TRUE(Logged("decoded 0x95 serial=0x40000088 value=4660 hue=113")) << logText;
}

}  // namespace
}  // namespace shardtest
