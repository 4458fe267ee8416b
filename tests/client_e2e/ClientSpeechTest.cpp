// The real zn binary speaks to the test shard: lines typed into the speech line and sent with
// Enter arrive as speech requests in their plain and keyword forms, with the mode their prefix
// chose, the character's speech hue and the user language.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/ClientSession.h"
#include "support/Png.h"

namespace {

class ClientSpeechTest : public ::testing::Test {
public:
    void SetUp() override { ASSERT_TRUE(s.Prepare("")); }
    zntest::ClientSession s{"client-speech"};
};

TEST_F(ClientSpeechTest, TypedLinesLeaveAsSpeechRequests) {
    // While a line is typed the walk keys do nothing; the line shows at the bottom of the
    // game area until it is sent.
    std::ostringstream script;
    script << "until entered the world\nwait 800\nshot\nwait 300\n"
                             "type hello\nwait 300\nshot\nwait 300\nkey PageUp\nwait 300\nkey Enter\nwait 300\nshot\nwait 300\n"
                             "type ! hi\nkey Enter\nwait 300\n"
                             "type : waves\nkey Enter\nwait 300\n"
                             "type bank balance please\nkey Enter\nwait 1500\ndump\n";
    ASSERT_TRUE(s.Run(script.str())) << s.Diagnostics();
    const std::string log = s.ShardLog();
    const size_t hello = log.find("decoded 0xAD mode=0 hue=690 font=3 lang=enu keywords=[] text=\"hello\"");
    const size_t yell = log.find("decoded 0xAD mode=9 hue=690 font=3 lang=enu keywords=[] text=\"hi\"");
    const size_t emote = log.find("decoded 0xAD mode=2 hue=549 font=3 lang=enu keywords=[] text=\"*waves*\"");
    const size_t keywords = log.find("decoded 0xAD mode=0 hue=690 font=3 lang=enu keywords=[0,1] text=\"bank balance please\"");
    ASSERT_NE(hello, std::string::npos) << log;
    ASSERT_NE(yell, std::string::npos) << log;
    ASSERT_NE(emote, std::string::npos) << log;
    ASSERT_NE(keywords, std::string::npos) << log;
    EXPECT_LT(hello, yell);
    EXPECT_LT(yell, emote);
    EXPECT_LT(emote, keywords);
    EXPECT_EQ(log.find("bad 0xAD"), std::string::npos) << log;
    EXPECT_EQ(log.find("decoded 0x02"), std::string::npos) << log;

    std::vector<uint32_t> before, typed, sent;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0, w3 = 0, h3 = 0;
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot0.png", before, w1, h1));
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot1.png", typed, w2, h2));
    ASSERT_TRUE(zntest::LoadPng(s.folder + "/log/ZNShot2.png", sent, w3, h3));
    ASSERT_TRUE(w1 == w2 && w2 == w3 && h1 == h2 && h2 == h3 && w1 >= 320 && h1 >= 480);
    // The bottom rows of the game area, at its left: the typed line shows there and goes
    // with Enter.
    int shown = 0, left = 0;
    for (int y = 480 - 40; y < 480; ++y)
        for (int x = 0; x < 320; ++x) {
            const size_t i = size_t(y) * size_t(w1) + size_t(x);
            shown += before[i] != typed[i];
            left += before[i] != sent[i];
        }
    EXPECT_GT(shown, 20);
    EXPECT_EQ(left, 0);

    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

// Three long lines at once: two leave, the third waits for the spam allowance to drain and
// the client says so. Tab asks the shard for war mode; Ctrl+Q and Enter say the last line
// again.
TEST_F(ClientSpeechTest, TheThirdLongLineWaitsTabAsksForWarCtrlQRepeats) {
    const std::string a(28, 'a'), b(28, 'b'), c(28, 'c');
    std::ostringstream script;
    script << "until entered the world\nwait 500\n"
                          << "type " << a << "\nkey Enter\ntype " << b << "\nkey Enter\ntype " << c
                          << "\nkey Enter\nwait 2500\nkey Tab\nwait 300\n"
                          << "key Q ctrl\nkey Enter\nwait 800\ndump\n";
    ASSERT_TRUE(s.Run(script.str())) << s.Diagnostics();
    const std::string log = s.ShardLog();
    const size_t first = log.find("text=\"" + a + "\"");
    const size_t second = log.find("text=\"" + b + "\"");
    const size_t third = log.find("text=\"" + c + "\"");
    ASSERT_NE(first, std::string::npos) << log;
    ASSERT_NE(second, std::string::npos) << log;
    ASSERT_NE(third, std::string::npos) << log;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // (56 - 30) / 30: the client told the player it queued the line.
    EXPECT_NE(s.ClientOutput().find("[Spam detected, speech queued for 0 seconds]"), std::string::npos) << s.ClientOutput();
    const size_t war = log.find("decoded 0x72 war=");
    ASSERT_NE(war, std::string::npos) << log;
    EXPECT_LT(third, war);
    // Ctrl+Q put the last line back; Enter sent it again.
    EXPECT_NE(log.find("text=\"" + c + "\"", war), std::string::npos) << log;

    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

// The shard's text prompts are answered with the next line: the 8-bit one with 0x9A, the
// Unicode one with 0xC2, each with the prompt's serial and id; the line after them is speech.
TEST_F(ClientSpeechTest, PromptsAreAnsweredWithTheNextLine) {
    std::ofstream(s.folder + "/world.txt") << "prompt 7 0x100001 at=300\nprompt 16 0x100002 unicode at=1500\n";
    std::ostringstream script;
    script << "until entered the world\nuntil text prompt 7 waits\ntype Rex\nkey Enter\n"
                             "until Unicode text prompt 16 waits\ntype Max\nkey Enter\ntype after\nkey Enter\n"
                             "wait 800\ndump\n";
    ASSERT_TRUE(s.Run(script.str())) << s.Diagnostics();
    const std::string log = s.ShardLog();
    const size_t plain = log.find("decoded 0x9A serial=0x00100001 id=0x00000007 type=1 text=\"Rex\"");
    const size_t unicode = log.find("decoded 0xC2 serial=0x00100002 id=0x00000010 type=1 lang=enu text=\"Max\"");
    const size_t after = log.find("decoded 0xAD mode=0 hue=690 font=3 lang=enu keywords=[] text=\"after\"");
    ASSERT_NE(plain, std::string::npos) << log;
    ASSERT_NE(unicode, std::string::npos) << log;
    ASSERT_NE(after, std::string::npos) << log;
    EXPECT_LT(plain, unicode);
    EXPECT_LT(unicode, after);
    EXPECT_EQ(log.find("keywords=[] text=\"Rex\""), std::string::npos) << log;  // not spoken as well

    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

}  // namespace
