// Server dialogs in the world file: the `dialog` and `closedialog` lines, the layout read
// from a file beside the world file, and the 0xB0 and 0xBF 4 packets compared with bytes
// laid out by hand from the packet layouts.
#include "Scenario.h"
#include "ServerPackets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using shard::Bytes;

TEST(DialogLines, TheLayoutComesFromAFileBesideTheWorldAndWordsAreTexts) {
    char pattern[] = "/tmp/zn-shard-dialog-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    std::ofstream(folder + "/form.txt") << "{gumppic 0 0 1}";
    std::ofstream(folder + "/world.txt") << "dialog 7 0x1234 -5 80 form.txt Hello_there - x at=500\n"
                                             "closedialog 7 3 at=900\n";
    shard::Scenario s;
    std::string error;
    ASSERT_TRUE(shard::LoadScenario(folder + "/world.txt", s, error)) << error;
    ASSERT_EQ(s.messages.size(), 2u);
    const shard::ScenarioMessage& d = s.messages[0];
    EXPECT_EQ(d.kind, shard::ScenarioMessage::Dialog);
    EXPECT_EQ(d.dialogId, 7u);
    EXPECT_EQ(d.serial, 0x1234u);
    EXPECT_EQ(d.x, -5);
    EXPECT_EQ(d.y, 80);
    EXPECT_EQ(d.layout, "{gumppic 0 0 1}");
    EXPECT_EQ(d.texts, (std::vector<std::string>{"Hello there", "", "x"}));
    EXPECT_EQ(d.atMs, 500);
    EXPECT_EQ(s.messages[1].kind, shard::ScenarioMessage::CloseDialog);
    EXPECT_EQ(s.messages[1].button, 3u);

    for (const char* bad : {"dialog 7 1 0 0 missing.txt\n", "dialog 7 1 0 0 ../form.txt\n", "dialog 7 1 0 form.txt\n",
                            "closedialog 7\n"}) {
        std::ofstream(folder + "/world.txt") << bad;
        EXPECT_FALSE(shard::LoadScenario(folder + "/world.txt", s, error)) << bad;
    }
    std::filesystem::remove_all(folder);
}

TEST(DialogPackets, OpenAndCloseAreLaidOutAsTheTablesSay) {
    const Bytes open = shard::DialogPacket(0x01020304, 7, -2, 300, "{x}", {"Hi", ""});
    const Bytes expected = {0xB0, 0x00, 0x22,                          // id, length 34
                            0x01, 0x02, 0x03, 0x04, 0, 0, 0, 7,        // serial, dialog id
                            0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0x01, 0x2C,  // x -2, y 300
                            0, 3, '{', 'x', '}',                       // layout
                            0, 2,                                      // two texts
                            0, 2, 0, 'H', 0, 'i', 0, 0};
    EXPECT_EQ(open, expected);
    const Bytes close = shard::CloseDialogPacket(9, 33);
    EXPECT_EQ(close, (Bytes{0xBF, 0x00, 0x0D, 0x00, 0x04, 0, 0, 0, 9, 0, 0, 0, 33}));
}

}  // namespace
