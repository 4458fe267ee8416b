// The file-system service on a real temporary folder: what paths and streams are, listing
// and creating folders, the whole-file replace with its modes, the create-only-once file
// and the bounded read that refuses links, folders and oversized files.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "TestEnv.h"

namespace platform {
namespace {

class FileSystemTest : public ::testing::Test {
protected:
    test::TempFolder folder;
    std::string root = folder.path() + "/";

    void Put(const std::string& name, const std::string& text, int mode = 0644) {
        std::ofstream(root + name, std::ios::binary) << text;
        ::chmod((root + name).c_str(), mode_t(mode));
    }
    std::string Text(const std::string& name) {
        std::ifstream in(root + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    int ModeOf(const std::string& name) {
        struct stat st;
        return ::stat((root + name).c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
    // The names in a folder below the root, sorted.
    std::vector<std::string> Names(const std::string& sub = "") {
        std::vector<std::string> names;
        EXPECT_TRUE(ListDirectory(root + sub, names));
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(FileSystemTest, StatusTellsFilesFoldersAndMissingPathsApart) {
    Put("file.bin", "12345");
    ASSERT_TRUE(MakeDirectory(root + "sub"));
    FileStatus file = StatusOf(root + "file.bin");
    EXPECT_TRUE(file.exists && file.isRegular && !file.isDirectory);
    EXPECT_EQ(file.size, 5u);
    FileStatus sub = StatusOf(root + "sub");
    EXPECT_TRUE(sub.exists && sub.isDirectory && !sub.isRegular);
    EXPECT_FALSE(StatusOf(root + "none").exists);
    EXPECT_TRUE(PathExists(root + "file.bin"));
    EXPECT_FALSE(PathExists(root + "none"));
    EXPECT_TRUE(IsDirectory(root + "sub"));
    EXPECT_FALSE(IsDirectory(root + "file.bin"));
    EXPECT_TRUE(IsReadable(root + "file.bin"));
    EXPECT_FALSE(IsReadable(root + "none"));

    // A folder opened as a stream is seen as a folder; a file stream has the file's size.
    std::FILE* dir = std::fopen((root + "sub").c_str(), "rb");
    ASSERT_NE(dir, nullptr);
    EXPECT_TRUE(StatusOf(dir).isDirectory);
    std::fclose(dir);
    std::FILE* stream = std::fopen((root + "file.bin").c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(StatusOf(stream).size, 5u);
    std::fclose(stream);
    EXPECT_FALSE(StatusOf(static_cast<std::FILE*>(nullptr)).exists);
}

TEST_F(FileSystemTest, ListingGivesTheNamesWithoutTheDotEntries) {
    Put("B.txt", "");
    Put("a.txt", "");
    ASSERT_TRUE(MakeDirectory(root + "Sub"));
    std::vector<std::string> names{"stale"};
    ASSERT_TRUE(ListDirectory(folder.path(), names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"B.txt", "Sub", "a.txt"}));
    EXPECT_FALSE(ListDirectory(root + "none", names));
    EXPECT_TRUE(names.empty());
}

TEST_F(FileSystemTest, FoldersAreMadeWithTheirModeAndExistingOnesAreKept) {
    ASSERT_TRUE(MakeDirectories(root + "a/b/c"));
    EXPECT_EQ(ModeOf("a/b/c"), 0700);
    EXPECT_EQ(ModeOf("a"), 0700);
    Put("a/b/keep", "x");
    EXPECT_TRUE(MakeDirectories(root + "a/b/"));  // all there: nothing changes
    EXPECT_EQ(Text("a/b/keep"), "x");
    EXPECT_FALSE(MakeDirectory(root + "a"));  // exists
    EXPECT_FALSE(MakeDirectory(root + "x/y"));  // no parent
    Put("plain", "");
    EXPECT_FALSE(MakeDirectories(root + "plain/below"));  // a file stands in the way
}

TEST_F(FileSystemTest, ReplacingWritesWholeFilesWithTheRightMode) {
    struct Case {
        const char* name;
        int oldMode;  // 0: no file before
        bool privateMode;
        int expectedMode;
    } cases[] = {
        {"private-new", 0, true, 0600},
        {"private-over-open", 0644, true, 0600},
        {"plain-keeps-mode", 0640, false, 0640},
        {"plain-keeps-wide", 0664, false, 0664},
    };
    for (auto& c : cases) {
        if (c.oldMode) Put(c.name, "old contents that are longer", c.oldMode);
        EXPECT_EQ(WriteFileAtomically(root + c.name, "new", c.privateMode), FileResult::Ok) << c.name;
        EXPECT_EQ(Text(c.name), "new") << c.name;
        EXPECT_EQ(ModeOf(c.name), c.expectedMode) << c.name;
    }
    // No temporary is left beside the files.
    EXPECT_EQ(Names(), (std::vector<std::string>{"plain-keeps-mode", "plain-keeps-wide", "private-new",
                                                 "private-over-open"}));
}

// Links planted where a careless writer would put its temporary ("<name>.tmp") or at the
// final name: the file they lead to is never written, truncated or given another mode, and
// afterwards the name is a regular file of its own with the new bytes.
TEST_F(FileSystemTest, ReplacingNeverWritesThroughAPlantedLink) {
    struct Case {
        const char* name;
        const char* linkAt;  // where the link is planted, beside the name
        bool privateMode;
    } cases[] = {
        {"zn.cfg", "zn.cfg.tmp", true},
        {"settings.cfg", "settings.cfg.tmp", false},
        {"dump.txt", "dump.txt", false},
        {"secret.cfg", "secret.cfg", true},
    };
    ASSERT_TRUE(MakeDirectory(root + "other"));
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string victim = std::string("other/") + c.name;
        Put(victim, "someone else's file", 0644);
        ASSERT_EQ(::symlink((root + victim).c_str(), (root + c.linkAt).c_str()), 0);
        EXPECT_EQ(WriteFileAtomically(root + c.name, "new contents", c.privateMode), FileResult::Ok);

        EXPECT_EQ(Text(victim), "someone else's file");
        EXPECT_EQ(ModeOf(victim), 0644);
        struct stat st;
        ASSERT_EQ(::lstat((root + c.name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(Text(c.name), "new contents");
        if (c.privateMode) {
            EXPECT_EQ(int(st.st_mode & 0777), 0600);
        }
    }
}

// Streams opened to write never go through a link at the name; reading still follows one.
TEST_F(FileSystemTest, StreamsOpenedToWriteNeverFollowALink) {
    Put("victim", "keep");
    ASSERT_EQ(::symlink((root + "victim").c_str(), (root + "link").c_str()), 0);
    ASSERT_EQ(::symlink((root + "made-through-link").c_str(), (root + "dangling").c_str()), 0);
    for (const char* mode : {"w", "wb", "w+b", "a", "ab", "a+"}) {
        EXPECT_EQ(OpenStream(root + "link", mode), nullptr) << mode;
        EXPECT_EQ(OpenStream(root + "dangling", mode), nullptr) << mode;
    }
    EXPECT_EQ(Text("victim"), "keep");
    EXPECT_FALSE(PathExists(root + "made-through-link"));

    std::FILE* in = OpenStream(root + "link", "rb");
    ASSERT_NE(in, nullptr);
    std::fclose(in);
    struct Case {
        const char* mode;
        const char* expected;
    } cases[] = {{"wb", "new"}, {"ab", "newnew"}, {"w+", "new"}, {"a", "newnew"}};
    for (auto& c : cases) {
        std::FILE* out = OpenStream(root + "plain", c.mode);
        ASSERT_NE(out, nullptr) << c.mode;
        std::fputs("new", out);
        std::fclose(out);
        EXPECT_EQ(Text("plain"), c.expected) << c.mode;
    }
}

TEST_F(FileSystemTest, AFailedReplaceLeavesTheOldFileAndNoTemporary) {
    // No folder for the temporary.
    EXPECT_EQ(WriteFileAtomically(root + "none/file", "x", false), FileResult::CannotOpen);
    // The rename cannot put a file over a folder: the temporary is removed again.
    ASSERT_TRUE(MakeDirectory(root + "target"));
    Put("target/inside", "kept");
    EXPECT_EQ(WriteFileAtomically(root + "target", "x", false), FileResult::Failed);
    EXPECT_EQ(Names(), std::vector<std::string>{"target"});
    EXPECT_EQ(Text("target/inside"), "kept");
}

TEST_F(FileSystemTest, ANewFileIsMadeOnceAndNeverThroughALink) {
    EXPECT_EQ(CreateNewFile(root + "key", std::string("\0k\xFF", 3), true), FileResult::Ok);
    EXPECT_EQ(Text("key"), std::string("\0k\xFF", 3));
    EXPECT_EQ(ModeOf("key"), 0600);
    EXPECT_EQ(CreateNewFile(root + "key", "other", true), FileResult::Exists);
    EXPECT_EQ(Text("key"), std::string("\0k\xFF", 3));
    // A link, even one that leads nowhere, counts as there: nothing is written through it.
    ASSERT_EQ(::symlink((root + "elsewhere").c_str(), (root + "link").c_str()), 0);
    EXPECT_EQ(CreateNewFile(root + "link", "x", true), FileResult::Exists);
    EXPECT_FALSE(PathExists(root + "elsewhere"));
    EXPECT_EQ(CreateNewFile(root + "none/key", "x", true), FileResult::CannotOpen);
}

TEST_F(FileSystemTest, ReadingTakesOnlyWholeRegularFilesWithinTheLimit) {
    Put("small", "abcd");
    Put("big", std::string(33, 'b'));
    ASSERT_TRUE(MakeDirectory(root + "dir"));
    ASSERT_EQ(::symlink((root + "small").c_str(), (root + "link").c_str()), 0);
    struct Case {
        const char* name;
        FileResult result;
        size_t size;
    } cases[] = {
        {"small", FileResult::Ok, 4},
        {"big", FileResult::Failed, 0},
        {"dir", FileResult::Failed, 0},
        {"link", FileResult::CannotOpen, 0},
        {"none", FileResult::CannotOpen, 0},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> bytes{1, 2};
        EXPECT_EQ(ReadFile(root + c.name, 32, bytes), c.result) << c.name;
        EXPECT_EQ(bytes.size(), c.size) << c.name;
    }
    std::vector<uint8_t> bytes;
    ASSERT_EQ(ReadFile(root + "small", 4, bytes), FileResult::Ok);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abcd");
}

}  // namespace
}  // namespace platform
