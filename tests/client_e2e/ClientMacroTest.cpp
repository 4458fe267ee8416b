// The real zn binary runs macros from the data set's macros.txt: a bound key sends its
// speech with the mode of its action; a key with the wrong modifiers, the skipped macro of
// an unknown key name and nothing past a refused one are sent; other keys toggle war mode
// and ask for the paperdoll.
#include <gtest/gtest.h>

#include <string>

#include "support/ClientSession.h"

namespace {

TEST(ClientMacroTest, MacroKeysSendTheirSpeech) {
    zntest::ClientSession s("client-macro");
    ASSERT_TRUE(s.Prepare(""));
    // F1 is bound with Alt only: F1 with Alt and Shift runs nothing.
    ASSERT_TRUE(s.Run("until entered the world\nwait 500\n"
                      "key F1 alt shift\nwait 300\n"
                      "key F7\nwait 600\n"
                      "key F1 alt\nwait 600\n"
                      "key E ctrl alt\nwait 600\n"
                      "key F5\nwait 400\nkey F2\nwait 1000\ndump\n"))
        << s.Diagnostics();
    const std::string log = s.ShardLog();
    const size_t emote = log.find("decoded 0xAD mode=2 hue=549 font=3 lang=enu keywords=[] text=\"*waves*\"");
    const size_t hail = log.find("decoded 0xAD mode=0 hue=690 font=3 lang=enu keywords=[] text=\"Hail and well met!\"");
    const size_t still = log.find("decoded 0xAD mode=0 hue=690 font=3 lang=enu keywords=[] text=\"still here\"");
    ASSERT_NE(emote, std::string::npos) << log;
    ASSERT_NE(hail, std::string::npos) << log;
    ASSERT_NE(still, std::string::npos) << log;
    EXPECT_LT(emote, hail);
    EXPECT_LT(hail, still);
    // Alt+Shift+F1 ran nothing: the emote is the first speech.
    EXPECT_EQ(log.find("decoded 0xAD"), emote) << log;
    EXPECT_EQ(log.find("never sent"), std::string::npos) << log;
    // F5 toggles war mode (0x72); F2 asks for the player's own paperdoll (0x06).
    EXPECT_NE(log.find("decoded 0x72 war="), std::string::npos) << log;
    EXPECT_NE(log.find("decoded 0x06 serial=0x8000004D"), std::string::npos) << log;

    EXPECT_EQ(s.Stop(), 0) << s.ClientOutput();
}

}  // namespace
