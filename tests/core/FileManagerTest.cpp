// The file manager: search order, the open-file table, case-insensitive lookup, loading.
#include "core/App.h"
#include "CoreTestEnv.h"

namespace {

using zntest::readFile;
using zntest::writeFile;

class FileManagerTest : public zntest::CoreEnv {};

TEST_F(FileManagerTest, SearchPathsFollowTheInstallOrderThenConfiguredOnes) {
    FileManager::addSearchPath(root + "/extra");
    FileManager::addSearchPath(root + "/extra/");  // already present: ignored
    std::vector<std::string> expected = {hd, cd + "client/", hd + "tutorial/", cd + "client/tutorial/", root + "/extra/"};
    EXPECT_EQ(FileManager::searchPaths(), expected);
    EXPECT_EQ(FileManager::getHDPath(), hd);
    EXPECT_EQ(FileManager::getCDPath(), cd + "client/");
    EXPECT_TRUE(logged("FileManager::addSearchPath: search paths are:\n"));
}

TEST_F(FileManagerTest, FirstSearchPathHoldingTheNameWins) {
    struct Case {
        const char* name;
        std::vector<std::string> placed;  // files created, relative to root
        const char* expected;             // actual path opened, relative to root
    } cases[] = {
        {"a.mul", {"/hd/a.mul", "/cd/client/a.mul"}, "/hd/a.mul"},
        {"b.mul", {"/cd/client/b.mul", "/hd/tutorial/b.mul"}, "/cd/client/b.mul"},
        {"c.mul", {"/hd/tutorial/c.mul", "/cd/client/tutorial/c.mul"}, "/hd/tutorial/c.mul"},
        {"d.mul", {"/cd/client/tutorial/d.mul"}, "/cd/client/tutorial/d.mul"},
        {"sub\\e.mul", {"/cd/client/sub/e.mul"}, "/cd/client/sub/e.mul"},
    };
    for (auto& c : cases) {
        for (auto& file : c.placed) writeFile(root + file, "x");
        FILE* f = FileManager::open(c.name, "rb");
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(FileManager::openFiles().back().actualName, root + c.expected) << c.name;
        FileManager::close(f);
    }
}

TEST_F(FileManagerTest, ReopeningUsesTheRecordedPathEvenWhenAnEarlierPathNowHoldsTheName) {
    writeFile(cd + "client/data.mul", "cd");
    FILE* f = FileManager::open("data.mul", "rb");
    ASSERT_NE(f, nullptr);
    FileManager::close(f);
    writeFile(hd + "data.mul", "hd");
    f = FileManager::open("DATA.MUL", "rb");
    ASSERT_NE(f, nullptr);
    char buf[4] = {};
    EXPECT_EQ(FileManager::read(buf, 1, 2, f), 2u);
    EXPECT_STREQ(buf, "cd");
    ASSERT_EQ(FileManager::openFiles().size(), 1u);
    auto& entry = FileManager::openFiles()[0];
    EXPECT_EQ(entry.timesOpened, 2);
    EXPECT_EQ(entry.numReads, 1);
    EXPECT_TRUE(logged("FileManager::open: file 'DATA.MUL' now open 2 times.\n"));
    FileManager::close(f);
}

TEST_F(FileManagerTest, OpeningAnOpenNameAgainClosesTheEarlierStream) {
    writeFile(hd + "twice.txt", "abc");
    FILE* first = FileManager::open("twice.txt", "rb");
    ASSERT_NE(first, nullptr);
    FILE* second = FileManager::open("twice.txt", "ab");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(logged("FileManager::open: file 'twice.txt' currently open. closing.\n"));
    EXPECT_EQ(FileManager::openFiles()[0].accessMode, "ab");
    // The first stream is no longer known: closing it only warns.
    dialogs.trace.clear();
    if (first != second) {
        FileManager::close(first);
        EXPECT_TRUE(logged("FileManager::close: trying to close unopened or unknown file!\n"));
    }
    FileManager::close(second);
}

TEST_F(FileManagerTest, CaseInsensitiveLookupPerComponent) {
    writeFile(hd + "map0.mul", "m");
    writeFile(cd + "client/Music/Digital/track.MP3", "t");
    struct Case {
        const char* name;
        const char* expected;  // relative to root, empty when not found
    } cases[] = {
        {"Map0.mul", "/hd/map0.mul"},
        {"music\\digital\\TRACK.mp3", "/cd/client/Music/Digital/track.MP3"},
        {"MUSIC/Digital/nothere.mp3", ""},
    };
    for (auto& c : cases) {
        dialogs.trace.clear();
        FILE* f = FileManager::open(c.name, "rb");
        if (*c.expected) {
            ASSERT_NE(f, nullptr) << c.name;
            EXPECT_EQ(FileManager::openFiles().back().actualName, root + c.expected);
            EXPECT_TRUE(logged("FileManager::open ('fuzzy find'): looking for"));
            FileManager::close(f);
        } else {
            EXPECT_EQ(f, nullptr);
            EXPECT_TRUE(logged("on any of paths in searchPaths, even by ignoring case.\n"));
        }
    }
}

TEST_F(FileManagerTest, AFolderIsNotAFile) {
    std::filesystem::create_directories(hd + "music");
    EXPECT_EQ(FileManager::open("music", "rb"), nullptr);
    EXPECT_EQ(FileManager::open("", "rb"), nullptr);
    EXPECT_EQ(FileManager::openAbsolute(hd, "rb"), nullptr);
    EXPECT_TRUE(FileManager::openFiles().empty());
}

TEST_F(FileManagerTest, ClosingTwiceWarnsTheSecondTime) {
    writeFile(hd + "c.txt", "c");
    FILE* f = FileManager::open("c.txt", "r");
    ASSERT_NE(f, nullptr);
    FileManager::close(f);
    EXPECT_TRUE(logged("FileManager::close: closing file '" + hd + "c.txt'.\n"));
    EXPECT_FALSE(logged("trying to close unopened or unknown file"));
    FileManager::close(f);
    EXPECT_TRUE(logged("FileManager::close: trying to close unopened or unknown file!\n"));
    FileManager::close(nullptr);  // ignored
    EXPECT_EQ(countLogged("trying to close unopened"), 1);
}

TEST_F(FileManagerTest, LoadReadsWholeFilesAndRefusesEmptyOrMissingOnes) {
    writeFile(hd + "whole.bin", std::string("\x01\x02\x00\x04", 4));
    writeFile(hd + "empty.bin", "");
    std::vector<uint8_t> buffer;
    EXPECT_EQ(FileManager::load("whole.bin", buffer), 4);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 0, 4}));
    EXPECT_TRUE(logged("FileManager::load: file 'whole.bin'. allocating 4 bytes of memory\n"));
    EXPECT_FALSE(FileManager::openFiles().back().isOpen);
    EXPECT_EQ(FileManager::openFiles().back().numReads, 1);

    buffer.clear();
    EXPECT_EQ(FileManager::load("empty.bin", buffer), 0);
    EXPECT_TRUE(logged("FileManager::load: len=0.\n"));
    EXPECT_TRUE(logged("FileManager::load: failed to load 'empty.bin'.\n"));
    EXPECT_EQ(FileManager::load("missing.bin", buffer), 0);
    EXPECT_TRUE(logged("FileManager::load: failed to load 'missing.bin'.\n"));
}

TEST_F(FileManagerTest, AFileGoneSinceItsFirstOpeningGivesNoneInsteadOfEndingTheProcess) {
    writeFile(hd + "gone.txt", "g");
    FileManager::close(FileManager::open("gone.txt", "rb"));
    std::filesystem::remove(hd + "gone.txt");
    EXPECT_EQ(FileManager::open("gone.txt", "rb"), nullptr);
    EXPECT_TRUE(logged("FileManager::open: file 'gone.txt' was opened before, but cannot be opened again."));
}

TEST_F(FileManagerTest, OpenAbsoluteUsesThePathAsItStands) {
    writeFile(root + "/abs/file.txt", "a");
    FILE* f = FileManager::openAbsolute(root + "\\abs\\file.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileManager::openFiles().back().actualName, root + "/abs/file.txt");
    EXPECT_TRUE(logged("FileManager::openAbsolute: opened '" + root + "/abs/file.txt' with mode 'rb'.\n"));
    EXPECT_EQ(FileManager::seek(f, 1, SEEK_SET), 0);
    FileManager::close(f);
    EXPECT_EQ(FileManager::openAbsolute(root + "/abs/none.txt", "rb"), nullptr);
    EXPECT_TRUE(logged("FileManager::openAbsolute: failed to open '" + root + "/abs/none.txt'.\n"));
}

TEST_F(FileManagerTest, ReportListsEveryEntry) {
    writeFile(hd + "r.txt", "12345");
    FILE* f = FileManager::open("r.txt", "rb");
    FileManager::reportOpenFiles();
    char line[256];
    std::snprintf(line, sizeof line, "  yes %11d %12d %8d %20s %s\n", 1, 5, 0, "r.txt", (hd + "r.txt").c_str());
    EXPECT_TRUE(logged(line));
    FileManager::close(f);
}

TEST_F(FileManagerTest, CDPathHelperAppendsTheName) {
    EXPECT_EQ(CApp::get_CDpath("music\\a.mid"), cd + "client/music/a.mid");
}

TEST_F(FileManagerTest, LimitsAndMissingInstallAreFatal) {
    for (int i = 0; i < 5; ++i) FileManager::addSearchPath(root + "/p" + std::to_string(i));
    EXPECT_EQ(FileManager::searchPaths().size(), size_t(FileManager::MAX_SEARCH_PATHS));
    EXPECT_EXIT(FileManager::addSearchPath(root + "/one-too-many"), ::testing::ExitedWithCode(ZNReport::kFatalExitCode), "");
    EXPECT_EXIT(FileManager::addSearchPath(std::string(600, 'x')), ::testing::ExitedWithCode(ZNReport::kFatalExitCode), "");

    FileManager::shutdown();
    settings.values.erase("ExePath");
    EXPECT_EXIT(FileManager::startup(), ::testing::ExitedWithCode(ZNReport::kFatalExitCode), "");
    settings.values["ExePath"] = "zn-without-folder";
    EXPECT_EXIT(FileManager::startup(), ::testing::ExitedWithCode(ZNReport::kFatalExitCode), "");
}

TEST_F(FileManagerTest, WithoutACDPathOnlyTheInstallFoldersAreSearched) {
    FileManager::shutdown();
    settings.values.erase("InstCDPath");
    dialogs.trace.clear();
    FileManager::startup();
    EXPECT_TRUE(logged("FileManager::setCDPath: CDPath not set\n"));
    EXPECT_EQ(FileManager::searchPaths(), (std::vector<std::string>{hd, hd + "tutorial/"}));
    EXPECT_EQ(FileManager::getCDPath(), "");
}

TEST_F(FileManagerTest, AnOperationBeforeStartupStartsTheManager) {
    FileManager::shutdown();
    dialogs.trace.clear();
    EXPECT_EQ(FileManager::open("nothing.txt", "rb"), nullptr);
    EXPECT_TRUE(FileManager::isStarted());
    EXPECT_TRUE(logged("FileManager::open: had to startup FileManager. ZN startup code needs to be re-designed!\n"));
}

}  // namespace
