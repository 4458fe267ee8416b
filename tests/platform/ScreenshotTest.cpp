// Screenshot files: each picture goes to the first free number, and a name already taken
// by a file or a link (even one that leads nowhere) is skipped, never written through.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/FileSystem.h"
#include "platform/Screenshot.h"
#include "support/Png.h"
#include "TestEnv.h"

namespace platform {
namespace {

std::string TextOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Screenshot, TakenNamesAreSkippedAndLinksNeverFollowed) {
    test::TempFolder folder;
    const std::string root = folder.path() + "/";
    const std::vector<uint32_t> argb = {0xFF102030, 0xFF405060, 0x80FFFFFF, 0xFF000000, 0xFFABCDEF, 0xFF00FF00};
    // 0: a link to a file that does not exist yet; 1: a link to someone's file; 2: a file.
    ASSERT_EQ(::symlink((root + "made-through-link").c_str(), (root + "ZNShot0.png").c_str()), 0);
    std::ofstream(root + "victim") << "keep";
    ASSERT_EQ(::symlink((root + "victim").c_str(), (root + "ZNShot1.png").c_str()), 0);
    std::ofstream(root + "ZNShot2.png") << "earlier picture";

    EXPECT_EQ(SaveNewPng(root + "ZNShot", argb, 3, 2), root + "ZNShot3.png");
    EXPECT_EQ(SaveNewPng(root + "ZNShot", argb, 3, 2), root + "ZNShot4.png");

    EXPECT_FALSE(PathExists(root + "made-through-link"));
    EXPECT_EQ(TextOf(root + "victim"), "keep");
    EXPECT_EQ(TextOf(root + "ZNShot2.png"), "earlier picture");
    std::vector<uint32_t> back;
    int width = 0, height = 0;
    ASSERT_TRUE(zntest::LoadPng(root + "ZNShot3.png", back, width, height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(back, argb);
}

TEST(Screenshot, NoFreeNumberOrNoFolderWritesNothing) {
    test::TempFolder folder;
    const std::string root = folder.path() + "/";
    const std::vector<uint32_t> argb(4, 0xFF000000);
    std::ofstream(root + "shot0.png") << "x";
    std::ofstream(root + "shot1.png") << "y";
    EXPECT_EQ(SaveNewPng(root + "shot", argb, 2, 2, 2), "");
    EXPECT_EQ(SaveNewPng(root + "none/shot", argb, 2, 2), "");
    EXPECT_EQ(SaveNewPng(root + "shot", argb, 3, 2), "");  // fewer pixels than the size needs
    EXPECT_FALSE(PathExists(root + "shot2.png"));
}

}  // namespace
}  // namespace platform
