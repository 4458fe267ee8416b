// The mapped files under the data cache: read-only views of whole files (empty ones too),
// the in-memory form, and the read-write scratch mapping created at its given size.
#include <cerrno>

#include "data/MMF.h"
#include "DataTestEnv.h"
#include "platform/MappedFile.h"

namespace {

using namespace zntest;

// Shares the CoreEnv setup: the data folder in hd, file writing and reading helpers, and the
// recorded dialog boxes.
class MappedFileTest : public CoreEnv {};

TEST_F(MappedFileTest, ReadOnlyViewsOfWholeFiles) {
    writeFile(hd + "a.mul", "abcdef");
    writeFile(hd + "empty.mul", "");
    platform::MappedFile f;
    ASSERT_TRUE(f.Open(hd + "a.mul"));
    // data() is raw bytes with no terminator, so the string is built from data() and size()
    // together.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()), f.size()), "abcdef");
    platform::MappedFile empty;
    ASSERT_TRUE(empty.Open(hd + "empty.mul"));
    // An empty file still opens; it just reports size 0.
    EXPECT_EQ(empty.size(), 0u);
    int error = 0;
    platform::MappedFile missing;
    // When Open fails it writes errno into the optional error argument, so a missing file gives
    // ENOENT.
    EXPECT_FALSE(missing.Open(hd + "none.mul", &error));
    EXPECT_EQ(error, ENOENT);
    platform::MappedFile memory;
    // OpenMemory serves given bytes with no file behind them, and still reports itself open.
    memory.OpenMemory({1, 2, 3});
    EXPECT_TRUE(memory.isOpen());
    EXPECT_EQ(memory.size(), 3u);
}

TEST_F(MappedFileTest, CmmfReadsOnlyInsideTheFileAndReportsAMissingOne) {
    writeFile(hd + "a.mul", "abcdef");
    CMMF mmf((hd + "a.mul").c_str());
    ASSERT_NE(mmf.Open(), nullptr);
    char out[8] = {};
    // Read(offset, length, out) returns the number of bytes copied: bytes 2 to 4 of "abcdef" are
    // "cde". out starts zeroed, so the result is a terminated string.
    EXPECT_EQ(mmf.Read(2, 3, out), 3);
    EXPECT_STREQ(out, "cde");
    // 4 + 3 = 7 runs past the 6-byte file, so nothing is read, not even the 2 bytes that exist.
    EXPECT_EQ(mmf.Read(4, 3, out), 0);
    EXPECT_EQ(mmf.Read(-1, 1, out), 0);
    CMMF missing((hd + "none.mul").c_str());
    EXPECT_EQ(missing.Open(), nullptr);
    // The failed open shows exactly one message box, with the file named after a fixed prefix.
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "MMF Error");
    EXPECT_EQ(dialogs.boxes[0].text.find("Failed to open mmf "), 0u);
}

TEST_F(MappedFileTest, WritableMappingIsCreatedAtItsSizeAndFlushedToTheFile) {
    {
        // The scope ends before the file is read back, so the mapping is destroyed and its bytes
        // flushed first.
        CMMF_Wr scratch((hd + "cache0.zn").c_str(), 4096);
        uint8_t* p = scratch.Open();
        ASSERT_NE(p, nullptr);
        // Writes the very last byte, which shows the mapping spans the whole requested size.
        p[4095] = 0x5A;
    }
    std::string bytes = readFile(hd + "cache0.zn");
    ASSERT_EQ(bytes.size(), 4096u);
    EXPECT_EQ(uint8_t(bytes[4095]), 0x5A);
    CMMF_Wr zero((hd + "zero.zn").c_str(), 0);
    // A size of 0 gives no mapping.
    EXPECT_EQ(zero.Open(), nullptr);
}

}  // namespace
