// The spam limiter: the bucket against SpamLimit, the queue and its message, the cap.
#include "SpeechFixtures.h"

namespace speechtest {
namespace {

TEST_F(SpeechTest, TwoLinesLeaveAtOnceTheThirdIsQueued) {
    Say(std::u16string(25, u'a'));
    Say(std::u16string(10, u'b'));
    EXPECT_EQ(Sent(), Concat({PlainSpeech(0, 690, 3, std::u16string(25, u'a')),
                              PlainSpeech(0, 690, 3, std::u16string(10, u'b'))}));
    EXPECT_EQ(CApp::spamAllowance, 35);
    Say(std::u16string(40, u'c'));
    EXPECT_TRUE(Sent().empty());
    // (35 + 0 queued - 30) / 30.
    EXPECT_EQ(local, (std::vector<std::string>{"[Spam detected, speech queued for 0 seconds]"}));
    Say(std::u16string(50, u'd'));
    // (35 + 40 queued - 30) / 30: the queued lines before the new one count.
    EXPECT_EQ(local.back(), "[Spam detected, speech queued for 1 seconds]");
    ASSERT_EQ(Speech::Queue().size(), 2u);

    // Still above the limit: nothing leaves.
    Speech::ReleaseQueued();
    EXPECT_TRUE(Sent().empty());
    CApp::spamAllowance = 29;
    Speech::ReleaseQueued();
    // One line leaves and fills the bucket again; the other waits, in order.
    EXPECT_EQ(Sent(), PlainSpeech(0, 690, 3, std::u16string(40, u'c')));
    CApp::spamAllowance = 0;
    Speech::ReleaseQueued();
    EXPECT_EQ(Sent(), PlainSpeech(0, 690, 3, std::u16string(50, u'd')));
    EXPECT_TRUE(Speech::Queue().empty());
}

TEST_F(SpeechTest, ALineNeverOvertakesTheQueue) {
    CApp::spamAllowance = 30;
    Say(u"first");
    CApp::spamAllowance = 0;  // drained, but "first" still waits
    Say(u"second");
    EXPECT_TRUE(Sent().empty());
    Speech::ReleaseQueued();
    EXPECT_EQ(Sent(), Concat({PlainSpeech(0, 690, 3, u"first"), PlainSpeech(0, 690, 3, u"second")}));
}

TEST_F(SpeechTest, TheQueueHoldsAtMost64Lines) {
    CApp::spamAllowance = 30;
    for (int i = 0; i < 65; ++i) Say(u"x");
    EXPECT_EQ(Speech::Queue().size(), Speech::kMaxQueued);
    EXPECT_EQ(local.back(), "[Spam detected, too much speech queued: line dropped]");
    EXPECT_TRUE(Sent().empty());
}

TEST_F(SpeechTest, NoLimitSendsEverything) {
    Config::SpamLimit = 0;
    for (int i = 0; i < 3; ++i) Say(std::u16string(40, u'z'));
    EXPECT_EQ(Sent().size(), 3 * PlainSpeech(0, 690, 3, std::u16string(40, u'z')).size());
    EXPECT_TRUE(local.empty());
}

}  // namespace
}  // namespace speechtest
