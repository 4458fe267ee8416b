// The maps the client reports as installed are found whatever the case of their file names.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppTestSupport.h"
#include "app/StartupSequence.h"
#include "core/App.h"
#include "support/ZnProcess.h"

namespace {

TEST(MapMask, UpperCaseMapFilesCountAsInstalled) {
    TempInstall install;
    ASSERT_TRUE(zntest::MakeDataSet(install.folder));
    for (const char* name : {"map0.mul", "map1.mul"})
        if (std::filesystem::exists(install.folder + "/" + name)) {
            std::string upper = name;
            for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
            std::filesystem::rename(install.folder + "/" + name, install.folder + "/" + upper);
        }
    Startup::SetDesktopBitsPerPixel(32);
    StopStack stops;
    ASSERT_TRUE(Startup::StartManagers(stops).proceed);
    EXPECT_EQ(CApp::mapAvailabilityMask, 3u);
    stops.RunAll();
}

}  // namespace
