// The file manager: search order, the open-file table, case-insensitive lookup, loading.
#include "core/App.h"
#include "CoreTestEnv.h"

namespace {

using zntest::readFile;
using zntest::writeFile;

// Each test starts from a fresh scratch folder holding empty "hd" and "cd/client" trees, with the
// file manager already started on them and the report trace cleared by CoreEnv::SetUp.
class FileManagerTest : public zntest::CoreEnv {};

TEST_F(FileManagerTest, SearchPathsFollowTheInstallOrderThenConfiguredOnes) {
    // Given without a trailing separator, the path is stored with one, so the second call, with
    // the separator, is the same path and is not added again.
    FileManager::addSearchPath(root + "/extra");
    FileManager::addSearchPath(root + "/extra/");  // already present: ignored
    // The install's four folders always come first, the HD before the CD and each root before its
    // tutorial folder; configured paths follow in the order they were added.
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
    // The cases share one fixture, so earlier files stay on disk; each case uses its own name, so
    // they cannot mask one another.
    for (auto& c : cases) {
        // Every copy is written before the open, so the test shows which search path is chosen
        // when several hold the name.
        for (auto& file : c.placed) writeFile(root + file, "x");
        FILE* f = FileManager::open(c.name, "rb");
        ASSERT_NE(f, nullptr) << c.name;
        // Each name is opened for the first time, so its entry is the newest one at the back of
        // the table.
        EXPECT_EQ(FileManager::openFiles().back().actualName, root + c.expected) << c.name;
        FileManager::close(f);
    }
}

TEST_F(FileManagerTest, ReopeningUsesTheRecordedPathEvenWhenAnEarlierPathNowHoldsTheName) {
    writeFile(cd + "client/data.mul", "cd");
    FILE* f = FileManager::open("data.mul", "rb");
    ASSERT_NE(f, nullptr);
    FileManager::close(f);
    // Now the HD, which is searched before the CD, also holds the name, but the table entry
    // already records the CD path.
    writeFile(hd + "data.mul", "hd");
    // The upper-case name finds the same table entry: the size check below expects one entry
    // opened twice, not a new entry.
    f = FileManager::open("DATA.MUL", "rb");
    ASSERT_NE(f, nullptr);
    char buf[4] = {};
    // Two items of one byte give a count of 2; the zeroed fourth byte ends the string for the
    // comparison below.
    EXPECT_EQ(FileManager::read(buf, 1, 2, f), 2u);
    EXPECT_STREQ(buf, "cd");
    ASSERT_EQ(FileManager::openFiles().size(), 1u);
    auto& entry = FileManager::openFiles()[0];
    EXPECT_EQ(entry.timesOpened, 2);
    EXPECT_EQ(entry.numReads, 1);
    EXPECT_TRUE(logged("FileManager::open: file 'DATA.MUL' now open 2 times.\n"));
    FileManager::close(f);
}

// A second open of a name that is still open closes the earlier stream and keeps one entry, now
// carrying the new mode.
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
    // The C library may hand back the same FILE pointer for the new stream; closing it here would
    // close the live stream, so the warning is checked only when the two differ.
    if (first != second) {
        FileManager::close(first);
        EXPECT_TRUE(logged("FileManager::close: trying to close unopened or unknown file!\n"));
    }
    FileManager::close(second);
}

// Each path component is matched without regard to case, and backslashes are taken as separators.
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
        // An empty expected path means the name must not be found anywhere.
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

// A folder, an empty name and an absolute folder path all give null, and none of them adds an
// entry to the table.
TEST_F(FileManagerTest, AFolderIsNotAFile) {
    std::filesystem::create_directories(hd + "music");
    EXPECT_EQ(FileManager::open("music", "rb"), nullptr);
    EXPECT_EQ(FileManager::open("", "rb"), nullptr);
    EXPECT_EQ(FileManager::openAbsolute(hd, "rb"), nullptr);
    EXPECT_TRUE(FileManager::openFiles().empty());
}

// The first close reports the actual path; the second finds no open entry and warns; a null stream
// is passed over without a warning, so the count stays at one.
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
    // The length is given explicitly so that the zero byte inside the data is kept.
    writeFile(hd + "whole.bin", std::string("\x01\x02\x00\x04", 4));
    writeFile(hd + "empty.bin", "");
    std::vector<uint8_t> buffer;
    EXPECT_EQ(FileManager::load("whole.bin", buffer), 4);
    EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 0, 4}));
    EXPECT_TRUE(logged("FileManager::load: file 'whole.bin'. allocating 4 bytes of memory\n"));
    // load closes the file it read, and the single read is still counted on the entry.
    EXPECT_FALSE(FileManager::openFiles().back().isOpen);
    EXPECT_EQ(FileManager::openFiles().back().numReads, 1);

    buffer.clear();
    EXPECT_EQ(FileManager::load("empty.bin", buffer), 0);
    EXPECT_TRUE(logged("FileManager::load: len=0.\n"));
    EXPECT_TRUE(logged("FileManager::load: failed to load 'empty.bin'.\n"));
    EXPECT_EQ(FileManager::load("missing.bin", buffer), 0);
    EXPECT_TRUE(logged("FileManager::load: failed to load 'missing.bin'.\n"));
}

// Reopening goes to the recorded path without searching again, so a removed file gives null and a
// report line, and the process keeps running.
TEST_F(FileManagerTest, AFileGoneSinceItsFirstOpeningGivesNoneInsteadOfEndingTheProcess) {
    writeFile(hd + "gone.txt", "g");
    FileManager::close(FileManager::open("gone.txt", "rb"));
    std::filesystem::remove(hd + "gone.txt");
    EXPECT_EQ(FileManager::open("gone.txt", "rb"), nullptr);
    EXPECT_TRUE(logged("FileManager::open: file 'gone.txt' was opened before, but cannot be opened again."));
}

TEST_F(FileManagerTest, OpenAbsoluteUsesThePathAsItStands) {
    writeFile(root + "/abs/file.txt", "a");
    // Backslashes are turned into forward slashes, but the path is not looked up in the search
    // paths.
    FILE* f = FileManager::openAbsolute(root + "\\abs\\file.txt", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileManager::openFiles().back().actualName, root + "/abs/file.txt");
    EXPECT_TRUE(logged("FileManager::openAbsolute: opened '" + root + "/abs/file.txt' with mode 'rb'.\n"));
    // seek gives 0 on success, as fseek does.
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
    // The expected line uses the report's own field widths, so the spacing has to match exactly.
    std::snprintf(line, sizeof line, "  yes %11d %12d %8d %20s %s\n", 1, 5, 0, "r.txt", (hd + "r.txt").c_str());
    EXPECT_TRUE(logged(line));
    FileManager::close(f);
}

TEST_F(FileManagerTest, CDPathHelperAppendsTheName) {
    // The name goes under the CD's client folder, with its backslashes turned into forward
    // slashes.
    EXPECT_EQ(CApp::get_CDpath("music\\a.mid"), cd + "client/music/a.mid");
}

// Configured search paths beyond the limits (a sixth one after the install's four, or one
// of 512 characters or more) are reported and left out; the start-up goes on.
TEST_F(FileManagerTest, ConfiguredPathsBeyondTheLimitsAreReportedAndSkipped) {
    // The length is 1 + (509 - root.size()) + root.size() = 510 characters, or 511 once the
    // separator is appended. With a root of 20 characters: 20 + 1 + 489 = 510.
    const std::string longest = root + "/" + std::string(509 - root.size(), 'y');  // 511 with the separator
    // This one is a character longer, 512 with the separator, and so just over the limit.
    const std::string tooLong = root + "/" + std::string(510 - root.size(), 'z');  // 512 with the separator
    struct Case {
        std::string path;
        bool added;
        std::string report;  // empty: none looked for
    } cases[] = {
        {tooLong, false, "characters, more than 511; it is not added.\n"},
        {longest, true, ""},
        {root + "/p1", true, ""},
        {root + "/p2", true, ""},
        {root + "/p1/", true, "is already a search path"},
        {root + "/p3", true, ""},
        {root + "/p4", true, ""},
        {root + "/sixth", false, "there are already 9 search paths; '" + root + "/sixth/' is not added.\n"},
        {std::string(600, 'x'), false, "characters, more than 511; it is not added.\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 80));
        dialogs.trace.clear();
        // A duplicate also gives true, since the path is already among the search paths.
        EXPECT_EQ(FileManager::addSearchPath(c.path), c.added);
        if (!c.report.empty()) {
            EXPECT_TRUE(logged(c.report));
        }
    }
    std::vector<std::string> expected = {hd, cd + "client/", hd + "tutorial/", cd + "client/tutorial/", longest + "/",
                                         root + "/p1/", root + "/p2/", root + "/p3/", root + "/p4/"};
    EXPECT_EQ(FileManager::searchPaths(), expected);

    // The same through the configuration file: the bad lines are skipped, the rest applies.
    FileManager::shutdown();
    FileManager::startup();
    // The overlong line is skipped, q0 to q4 fill the list, q5 is refused as a tenth path, and the
    // Sound line after them still takes effect.
    writeFile(hd + "zn.cfg", "FileManagerAddSearchPath=" + std::string(700, 'w') + "\n" +
                                 "FileManagerAddSearchPath=" + root + "/q0\nFileManagerAddSearchPath=" + root +
                                 "/q1\nFileManagerAddSearchPath=" + root + "/q2\nFileManagerAddSearchPath=" + root +
                                 "/q3\nFileManagerAddSearchPath=" + root + "/q4\nFileManagerAddSearchPath=" + root +
                                 "/q5\nSound=off\n");
    // CoreEnv does not reset the configuration, so this is done here as ConfigEnv does, with the
    // first-read rule marked as spent before the file is read.
    Config::ResetToDefaults();
    Config::firstReadRuleDone = true;
    CApp::readConfig("zn.cfg", true);
    EXPECT_EQ(FileManager::searchPaths().size(), size_t(FileManager::MAX_SEARCH_PATHS));
    EXPECT_EQ(FileManager::searchPaths().back(), root + "/q4/");
    EXPECT_FALSE(Config::Sound);
    Config::ResetToDefaults();
}

TEST_F(FileManagerTest, MissingInstallIsFatal) {
    FileManager::shutdown();
    settings.values.erase("ExePath");
    // EXPECT_EXIT runs startup in a child process, so the fixture's own manager stays shut down
    // here; a missing ExePath and one with no folder part both end the child with the fatal code.
    EXPECT_EXIT(FileManager::startup(), ::testing::ExitedWithCode(ZNReport::kFatalExitCode), "");
    settings.values["ExePath"] = "zn-without-folder";
    EXPECT_EXIT(FileManager::startup(), ::testing::ExitedWithCode(ZNReport::kFatalExitCode), "");
}

TEST_F(FileManagerTest, WithoutACDPathOnlyTheInstallFoldersAreSearched) {
    FileManager::shutdown();
    // Without a CD path, neither CD folder is added, and getCDPath gives an empty string.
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
    // The open fails, but first it starts the stopped manager on its own and reports that it had
    // to.
    EXPECT_EQ(FileManager::open("nothing.txt", "rb"), nullptr);
    EXPECT_TRUE(FileManager::isStarted());
    EXPECT_TRUE(logged("FileManager::open: had to startup FileManager. ZN startup code needs to be re-designed!\n"));
}

}  // namespace
