// The server's text prompts: 0x9A and 0xC2 in, the answer on Enter, the cancel on Escape.
#include "SpeechFixtures.h"

namespace speechtest {
namespace {

Bytes Prompt8(uint32_t serial, uint32_t id) {
    return Variable(0x9A, Concat({Be32(serial), Be32(id), Be32(0), Ascii("Name?"), {0}}));
}
Bytes Prompt16(uint32_t serial, uint32_t id) {
    return Variable(0xC2, Concat({Be32(serial), Be32(id), Be32(0), Ascii(std::string("deu") + '\0'),
                                  {'N', 0, '?', 0, 0, 0}}));
}

TEST_F(SpeechTest, EnterAnswersAPrompt) {
    Receive(Prompt8(0x01020304, 0x0A0B0C0D));
    EXPECT_TRUE(CInputWindow::PromptPending());
    Say(u"Rex");
    EXPECT_EQ(Sent(), Variable(0x9A, Concat({Be32(0x01020304), Be32(0x0A0B0C0D), Be32(1), Ascii("Rex"), {0}})));
    EXPECT_FALSE(CInputWindow::PromptPending());
    // The next line is speech again.
    Say(u"hi");
    EXPECT_EQ(Sent(), PlainSpeech(0, 690, 3, u"hi"));
}

TEST_F(SpeechTest, AUnicodePromptIsAnsweredInUnicode) {
    Receive(Prompt16(0x40000001, 7));
    Say(u"Rex");
    // The user language goes with the reply; the text has no terminating zero.
    EXPECT_EQ(Sent(), Variable(0xC2, Concat({Be32(0x40000001), Be32(7), Be32(1), Ascii(std::string("enu") + '\0'),
                                             Utf16Be(u"Rex")})));
}

TEST_F(SpeechTest, EscapeCancelsThePromptFirst) {
    Targeting::BeginLocal(Targeting::kObject, [](CDrawItem*) {});
    Receive(Prompt8(5, 6));
    Type(u"abc");
    CInputWindow::HandleChar(27);
    EXPECT_EQ(Sent(), Variable(0x9A, Concat({Be32(5), Be32(6), Be32(0), {0}})));
    EXPECT_FALSE(CInputWindow::PromptPending());
    EXPECT_TRUE(Targeting::Active());  // the next Escape is for the target
    CInputWindow::HandleChar(27);
    EXPECT_FALSE(Targeting::Active());
}

TEST_F(SpeechTest, AShortPromptIsIgnored) {
    Receive(Variable(0x9A, Concat({Be32(1), Be32(2), {0, 0}})));
    Receive(Variable(0xC2, Concat({Be32(1), Be32(2), Be32(0), {'e', 'n'}})));
    EXPECT_FALSE(CInputWindow::PromptPending());
    Say(u"hi");
    EXPECT_EQ(Sent(), PlainSpeech(0, 690, 3, u"hi"));
}

}  // namespace
}  // namespace speechtest
