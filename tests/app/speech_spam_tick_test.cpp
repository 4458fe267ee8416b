// The spam limiter over time: the tick drains the allowance by the clock and releases the
// queued speech lines through the client's hooks.
#include <gtest/gtest.h>

#include <memory>

#include "app/Tick.h"
#include "core/App.h"
#include "core/Config.h"
#include "net/ClientSock.h"
#include "net/ConnectionList.h"
#include "platform/Clock.h"
#include "platform/Services.h"
#include "ui/SpeechLine.h"

namespace {

struct SpeechHooks : TickHooks {
    void ReleaseQueuedSpeech() override { Speech::ReleaseQueued(); }
};

class SpeechSpamTickTest : public ::testing::Test {
protected:
    void SetUp() override {
        services_ = platform::Current();
        services_.clock = &clock_;
        scoped_ = std::make_unique<platform::ScopedServices>(services_);
        ConnectionList::mainSocket = &socket_;
        socket_.plainSendFlag = 1;
        Config::SpamLimit = 30;
        CApp::spamAllowance = 0;
        CApp::spamDrainTimestamp = clock_.TickCount();
        CInputWindow::startup();
        SpeechLineHooks h;
        h.systemText = [this](const std::string& text, uint16_t) { local_.push_back(text); };
        CInputWindow::SetHooks(h);
        ticker_.Reset(clock_.TickCount());
    }
    void TearDown() override {
        CInputWindow::shutdown();
        ConnectionList::mainSocket = nullptr;
        CApp::spamAllowance = 0;
    }
    // Speech requests sent so far (each 0xAD counted by its id).
    size_t Requests() const { return socket_.sendStats.count[0xAD]; }
    void Run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            clock_.Advance(10);
            ticker_.Tick(true);
        }
    }

    platform::ManualClock clock_{5000, 1000000};
    platform::Services services_{};
    std::unique_ptr<platform::ScopedServices> scoped_;
    CClientSock socket_;
    SpeechHooks hooks_;
    Ticker ticker_{hooks_};
    std::vector<std::string> local_;
};

TEST_F(SpeechSpamTickTest, TheThirdLongLineLeavesWhenTheAllowanceDrained) {
    const std::u16string line(29, u'a');
    Speech::SendSpeech(line, 0);
    Speech::SendSpeech(line, 0);
    Speech::SendSpeech(line, 0);
    EXPECT_EQ(Requests(), 2u);
    ASSERT_EQ(local_.size(), 1u);
    EXPECT_EQ(local_[0], "[Spam detected, speech queued for 0 seconds]");
    // 58 in the bucket drain at 30 a second: below 30 after a little under a second.
    Run(800);
    EXPECT_EQ(Requests(), 2u);
    Run(300);
    EXPECT_EQ(Requests(), 3u);
    EXPECT_TRUE(Speech::Queue().empty());
}

}  // namespace
