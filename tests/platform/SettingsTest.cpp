// The install settings file: values survive a round trip through the file, the
// environment overrides "ExePath" and "InstCDPath", and values that would break the file's
// line format are refused.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/Settings.h"
#include "TestEnv.h"

namespace platform {
namespace {

// Members are built in order, so the temporary home exists before XDG_CONFIG_HOME points at it;
// each test starts with no settings file and neither override variable, and all three variables
// are restored afterwards.
class SettingsFile : public ::testing::Test {
protected:
    test::TempFolder home;
    test::ScopedEnv config{"XDG_CONFIG_HOME", home.path().c_str()};
    test::ScopedEnv exePath{"ZN_EXEPATH", nullptr};
    test::ScopedEnv cdPath{"ZN_INSTCDPATH", nullptr};

    // A missing file gives an empty string, which the refusal test relies on.
    std::string FileText() {
        std::ifstream in(home.path() + "/zn/settings.cfg");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(SettingsFile, ValuesRoundTripThroughTheFile) {
    Settings& settings = SystemSettings();
    EXPECT_FALSE(settings.Get("InstCDPath").has_value());
    ASSERT_TRUE(settings.Set("InstCDPath", "/media/cd/"));
    // Only the key has to avoid '='; the value keeps its own '=' and spaces and reads back whole.
    ASSERT_TRUE(settings.Set("HWProfile\\Name", "a = b"));
    EXPECT_EQ(settings.Get("InstCDPath"), "/media/cd/");
    EXPECT_EQ(settings.Get("HWProfile\\Name"), "a = b");
    ASSERT_TRUE(settings.Set("InstCDPath", "/mnt/"));  // replaced, not appended
    // Lines come out sorted by key, not in the order set: HWProfile comes before InstCDPath.
    EXPECT_EQ(FileText(), "HWProfile\\Name=a = b\nInstCDPath=/mnt/\n");
    EXPECT_EQ(ConfigFolder(), home.path() + "/zn");
}

// A link planted where the old writer put its temporary leads nowhere the save goes.
TEST_F(SettingsFile, SavingNeverWritesThroughAPlantedLink) {
    std::string victim = home.path() + "/victim";
    std::ofstream(victim) << "keep";
    // The zn folder has to exist before the link can be planted in it, and this call leaves it
    // there.
    ASSERT_EQ(ConfigFolder(), home.path() + "/zn");
    ASSERT_EQ(::symlink(victim.c_str(), (home.path() + "/zn/settings.cfg.tmp").c_str()), 0);
    ASSERT_TRUE(SystemSettings().Set("InstCDPath", "/mnt/"));
    std::ifstream in(victim);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep");
    struct stat st;
    // lstat does not follow a link, so S_ISREG shows the saved file itself is a regular file.
    ASSERT_EQ(::lstat((home.path() + "/zn/settings.cfg").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(FileText(), "InstCDPath=/mnt/\n");
}

TEST_F(SettingsFile, ValuesThatWouldBreakTheLineFormatAreRefused) {
    Settings& settings = SystemSettings();
    EXPECT_FALSE(settings.Set("ExePath", "/a\n/b"));
    EXPECT_FALSE(settings.Set("Exe=Path", "/a"));
    EXPECT_FALSE(settings.Set("Exe\rPath", "/a"));
    // Each refused Set leaves no file behind at all.
    EXPECT_EQ(FileText(), "");
}

// An override wins only while it is set and non-empty; the stored value shows again once it goes.
TEST_F(SettingsFile, EnvironmentOverridesTheFileAndExePathDefaultsToTheProgram) {
    Settings& settings = SystemSettings();
    ASSERT_TRUE(settings.Set("ExePath", "/opt/zn/zn"));
    EXPECT_EQ(settings.Get("ExePath"), "/opt/zn/zn");
    {
        test::ScopedEnv over("ZN_EXEPATH", "/home/player/zn/zn");
        test::ScopedEnv cd("ZN_INSTCDPATH", "/cdrom/");
        EXPECT_EQ(settings.Get("ExePath"), "/home/player/zn/zn");
        EXPECT_EQ(settings.Get("InstCDPath"), "/cdrom/");
    }
    {
        test::ScopedEnv empty("ZN_EXEPATH", "");  // an empty variable does not count
        EXPECT_EQ(settings.Get("ExePath"), "/opt/zn/zn");
    }
    // With no file left, ExePath falls back to the running test program's own path.
    std::remove((home.path() + "/zn/settings.cfg").c_str());
    std::optional<std::string> self = settings.Get("ExePath");
    ASSERT_TRUE(self.has_value());
    EXPECT_NE(self->find("zn_platform_tests"), std::string::npos) << *self;
}

TEST(MemorySettingsTest, StoresAndForgetsNothing) {
    MemorySettings settings;
    EXPECT_FALSE(settings.Get("ExePath"));
    settings.Set("ExePath", "C:\\ZN\\client.exe");
    EXPECT_EQ(settings.Get("ExePath"), "C:\\ZN\\client.exe");
}

}  // namespace
}  // namespace platform
