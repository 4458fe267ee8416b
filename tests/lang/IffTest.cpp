// The IFF reader: nesting, odd-sized chunks, sizes checked against the holding block, reads
// that run out of data, and the error formatter.
#include <gtest/gtest.h>

#include "IffTestWriter.h"
#include "lang/Iff.h"
#include "platform/Dialogs.h"
#include "platform/Services.h"

namespace {

using namespace zntest;

const IffTag TEST = IffMakeTag('T', 'E', 'S', 'T');
const IffTag ODD1 = IffMakeTag('O', 'D', 'D', '1');
const IffTag NEXT = IffMakeTag('N', 'E', 'X', 'T');

// The fixture routes the platform services' dialogs to a CapturedDialogs for its lifetime. Reader
// errors then land in dialogs.trace, where logged() can look for them.
class IffTest : public ::testing::Test {
protected:
    // dialogs is declared before scope, so it is already constructed when scope takes its address.
    // Swapping the two member declarations would hand over an unconstructed object.
    IffTest() : scope(platform::Services{&platform::GetClock(), &dialogs, &platform::GetSettings(), &platform::GetInstanceLocks()}) {}
    // Matches a substring anywhere in any captured trace line.
    bool logged(const std::string& text) const {
        for (auto& line : dialogs.trace)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    platform::CapturedDialogs dialogs;
    platform::ScopedServices scope;
};

TEST_F(IffTest, AChunkOfOddSizeIsFollowedByAPadByte) {
    Bytes next;
    le32(next, 0x11223344);
    // ODD1 carries three bytes, so chunk() adds a pad byte. exitChunk must step over that pad to
    // reach NEXT, which isChunk then confirms.
    Bytes image = form("TEST", {chunk("ODD1", {1, 2, 3}), chunk("NEXT", next)});
    Iff iff(image.data(), image.size());
    ASSERT_TRUE(iff.enterForm(TEST));
    ASSERT_TRUE(iff.enterChunk(ODD1));
    EXPECT_EQ(iff.charsLeft(), 3u);
    ASSERT_TRUE(iff.exitChunk(ODD1));
    ASSERT_TRUE(iff.isChunk(NEXT));
    iff.enterChunk(NEXT);
    EXPECT_EQ(iff.readInt32(), 0x11223344);
    EXPECT_TRUE(iff.atEndOfBlock());
    iff.exitChunk(NEXT, true);
    EXPECT_TRUE(iff.atEndOfBlock());
    EXPECT_TRUE(iff.exitForm(TEST));
    EXPECT_TRUE(dialogs.trace.empty());
}

TEST_F(IffTest, BlocksLargerThanTheirHolderAreNotEntered) {
    Bytes image = form("TEST", {chunk("NEXT", {1, 2, 3, 4})});
    // The image ends with NEXT's big-endian size and its four data bytes. Byte size-5 is the low
    // byte of that size, so the chunk now claims 200 bytes inside a FORM that holds far fewer.
    image[image.size() - 5] = 200;  // NEXT claims 200 bytes
    Iff iff(image.data(), image.size());
    iff.setFileName("bad.iff");
    ASSERT_TRUE(iff.enterForm(TEST));
    EXPECT_FALSE(iff.isChunk(NEXT));
    EXPECT_FALSE(iff.enterChunk(NEXT));
    EXPECT_TRUE(logged("File:bad.iff, Path:/TEST: Cannot enter CHUNK 'NEXT' Tag at current position = 'NEXT'. "
                       "bool Iff::enterChunk (IffTag tag)\n"));
    // A FORM whose size runs past the image.
    Bytes cut(image.begin(), image.end() - 2);
    Iff shortIff(cut.data(), cut.size());
    EXPECT_FALSE(shortIff.enterForm(TEST));
}

TEST_F(IffTest, ReadsThatRunOutOfDataStopAtTheBlockEnd) {
    // NEXT holds "ab" with no terminator. readString stops at the chunk end with what it has, and
    // readInt32 returns 0 instead of reading ODD1's bytes.
    Bytes image = form("TEST", {chunk("NEXT", {'a', 'b'}), chunk("ODD1", {9, 9, 9, 9})});
    Iff iff(image.data(), image.size());
    iff.enterForm(TEST);
    iff.enterChunk(NEXT);
    std::string s;
    EXPECT_FALSE(iff.readString(s)) << "no terminator inside the chunk";
    EXPECT_EQ(s, "ab");
    EXPECT_TRUE(logged("At end of CHUNK. Not enough data ? Tag at current position"));
    EXPECT_TRUE(logged("void Iff::readString\n"));
    EXPECT_EQ(iff.readInt32(), 0) << "nothing left: the next chunk's bytes are not read";
    EXPECT_TRUE(logged("int Iff::readInt32"));
    iff.exitChunk(NEXT);
    EXPECT_TRUE(iff.isChunk(ODD1));
}

// The image is a bare CHUNK and nothing has been entered. Exits fail at depth 0 and charsLeft
// reports 0, each with its own trace line. enterForm fails too, because the image does not start
// with a FORM.
TEST_F(IffTest, ExitingWithNothingEnteredIsReported) {
    Bytes image = chunk("NEXT", {});
    Iff iff(image.data(), image.size());
    EXPECT_FALSE(iff.exitChunk(NEXT));
    EXPECT_FALSE(iff.exitForm());
    EXPECT_EQ(iff.charsLeft(), 0u);
    EXPECT_TRUE(logged("depth <= 0. Cannot exit CHUNK 'NEXT'"));
    EXPECT_TRUE(logged("depth <= 0. Cannot exit FORM Tag"));
    EXPECT_TRUE(logged("depth <= 0 Tag at current position = 'NEXT'. unsigned int Iff::charsLeft (void)"));
    EXPECT_FALSE(iff.enterForm());
}

}  // namespace
