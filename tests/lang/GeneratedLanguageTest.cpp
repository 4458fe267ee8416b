// The language manager on the synthetic data set of zn-datagen (skipped when the tool is not
// built): its language codes, message templates and the enu fall-back of a deu user.
#include <stdlib.h>

#include <cstdlib>

#include "../core/CoreTestEnv.h"
#include "lang/LanguageManager.h"

namespace {

using namespace zntest;

const std::string kDatagen = std::string(ZN_BINARY_DIR) + "/tools/datagen/zn-datagen";

class GeneratedLanguageTest : public CoreEnv {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kDatagen)) GTEST_SKIP() << "zn-datagen is not built";
        CoreEnv::SetUp();
        setenv("LC_ALL", "C", 1);
        ASSERT_EQ(std::system((kDatagen + " " + hd + " > /dev/null").c_str()), 0);
        // The generated zn.cfg may name a user language; this test chooses its own.
        std::filesystem::remove(hd + "zn.cfg");
        LanguageManager::startup();
    }
    void TearDown() override {
        if (root.empty()) return;
        LanguageManager::shutdown();
        unsetenv("LC_ALL");
        CoreEnv::TearDown();
    }
};

TEST_F(GeneratedLanguageTest, CodesTemplatesAndFallBack) {
    EXPECT_TRUE(LanguageManager::isSupported("deu"));
    EXPECT_TRUE(LanguageManager::isSupported("fra"));
    EXPECT_EQ(LanguageManager::getLanguageId("jpn"), 0);
    EXPECT_EQ(LanguageManager::getLocalizedString(1000001), u"~1_NAME~ hits ~2_TARGET~.");
    EXPECT_EQ(LanguageManager::localizedMessage(1000001, u"Bob\tthe troll"), u"Bob hits the troll.");
    EXPECT_EQ(LanguageManager::localizedMessage(1000003, u"x"),
              LanguageManager::getLocalizedString(1000000) + u" Good luck!");
    std::u16string english = LanguageManager::getLocalizedString(1000500);
    ASSERT_EQ(english.find(u"Error"), std::u16string::npos);
    ASSERT_TRUE(LanguageManager::setUserLanguageCodeString("deu"));
    EXPECT_EQ(LanguageManager::getLocalizedString(1000005).find(u"Error"), std::u16string::npos);
    EXPECT_EQ(LanguageManager::getLocalizedString(1000500), english) << "only in enu";
    EXPECT_EQ(LanguageManager::getLocalizedString(500000).find(u"Error"), std::u16string::npos);
}

}  // namespace
