// Password hashes and the account file.
#include "Accounts.h"
#include "PasswordHash.h"
#include "ShardLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Each test gets its own fresh temporary directory, removed afterwards, and the log is captured
// into logText.
class AccountFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the Xs in place, so pattern then holds the created directory's name.
        char pattern[] = "/tmp/zn-shard-accounts-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/accounts.cfg";
        log.CaptureTo(&logText);
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing in TearDown.
        std::filesystem::remove_all(dir, ec);
    }
    std::string ReadFile() {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string dir, path, logText;
    shard::ShardLog log;
};

TEST(PasswordHash, VerifiesOnlyTheRightPassword) {
    std::string hash = shard::HashPassword("open sesame", 1000);
    ASSERT_TRUE(shard::IsWellFormedHash(hash));
    // The stored form must start with the scheme and the iteration count; a change of case in one
    // letter must not verify.
    EXPECT_EQ(hash.rfind("pbkdf2-sha256$1000$", 0), 0u);
    EXPECT_TRUE(shard::VerifyPassword("open sesame", hash));
    EXPECT_FALSE(shard::VerifyPassword("open sesamE", hash));
    EXPECT_FALSE(shard::VerifyPassword("", hash));
    // A fresh salt every time.
    EXPECT_NE(hash, shard::HashPassword("open sesame", 1000));
}

TEST(PasswordHash, MalformedStoredFormsMatchNothing) {
    std::string good = shard::HashPassword("pw", 1000);
    // Each bad form below reuses a real digest or a valid-length salt, so mostly one part is
    // wrong. The cases cover: empty, no separators, an unknown scheme, zero or huge iterations, a
    // short salt, a short digest, a non-hex digest, and a missing digest.
    std::string digest = good.substr(good.rfind('$') + 1);
    std::string salt = "00112233445566778899aabbccddeeff";
    const std::string bad[] = {
        "",
        "pw",
        "md5$1000$" + salt + "$" + digest,
        "pbkdf2-sha256$0$" + salt + "$" + digest,
        "pbkdf2-sha256$99999999$" + salt + "$" + digest,
        "pbkdf2-sha256$1000$0011$" + digest,
        "pbkdf2-sha256$1000$" + salt + "$" + digest.substr(2),
        "pbkdf2-sha256$1000$" + salt + "$zz" + digest.substr(2),
        "pbkdf2-sha256$1000$" + salt,
    };
    for (const std::string& s : bad) {
        EXPECT_FALSE(shard::IsWellFormedHash(s)) << s;
        EXPECT_FALSE(shard::VerifyPassword("pw", s)) << s;
    }
}

// Round trip through the file: the plain password is never written, the file is owner-only,
// lookups ignore case while the stored name keeps it, and the next serial follows the highest (7
// gives 8).
TEST_F(AccountFile, SavesAndLoadsAccountsWithCharacters) {
    shard::AccountStore store;
    store.SetPath(path);
    std::string error;
    ASSERT_TRUE(store.SetAccount("Alice", "wonderland", 1000, error)) << error;
    ASSERT_TRUE(store.SetAccount("bob", "builder", 1000, error)) << error;
    store.Find("bob")->blocked = true;
    shard::Character c;
    c.name = "Arden Vale";
    c.serial = 7;
    c.female = true;
    c.strength = 30;
    c.skills[1] = {12, 40};
    c.hairStyle = 0x203B;
    c.hairHue = 1102;
    c.city = 1;
    c.x = 136;
    c.y = 128;
    c.z = -5;
    store.Find("alice")->slots[3] = c;
    ASSERT_TRUE(store.Save(error)) << error;

    std::string text = ReadFile();
    EXPECT_EQ(text.find("wonderland"), std::string::npos);
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    shard::AccountStore loaded;
    ASSERT_TRUE(loaded.Load(path, log));
    ASSERT_EQ(loaded.Size(), 2u);
    shard::Account* alice = loaded.Find("ALICE");
    ASSERT_NE(alice, nullptr);
    EXPECT_EQ(alice->name, "Alice");
    EXPECT_TRUE(shard::VerifyPassword("wonderland", alice->passwordHash));
    EXPECT_FALSE(alice->blocked);
    EXPECT_TRUE(loaded.Find("bob")->blocked);
    ASSERT_TRUE(alice->slots[3].has_value());
    const shard::Character& l = *alice->slots[3];
    EXPECT_EQ(l.name, "Arden Vale");
    EXPECT_EQ(l.serial, 7u);
    EXPECT_TRUE(l.female);
    EXPECT_EQ(l.strength, 30);
    EXPECT_EQ(l.skills[1].skill, 12);
    EXPECT_EQ(l.skills[1].value, 40);
    EXPECT_EQ(l.hairHue, 1102);
    EXPECT_EQ(l.city, 1);
    EXPECT_EQ(l.z, -5);
    EXPECT_TRUE(loaded.CharacterNameTaken("arden vale"));
    EXPECT_EQ(loaded.NextCharacterSerial(), 8u);
}

TEST_F(AccountFile, BadLinesAreSkippedAndLogged) {
    std::string hash = shard::HashPassword("pw", 1000);
    // In file order: a comment, a good account, its good character, a slot 9, a repeated character
    // name, an account with a bad hash, a character following that refused account, a repeated
    // account, and an unknown keyword. Each of the last six lines must be reported with its line
    // number.
    std::ofstream(path) << "# comment\n"
                        << "account good " << hash << "\n"
                        << "character 0 5 0 30 25 25 1 30 2 30 3 30 0 0 0 0 0 0 0 0 128 132 0 Good Name\n"
                        << "character 9 6 0 30 25 25 1 30 2 30 3 30 0 0 0 0 0 0 0 0 128 132 0 Bad Slot\n"
                        << "character 1 6 0 30 25 25 1 30 2 30 3 30 0 0 0 0 0 0 0 0 128 132 0 Good Name\n"
                        << "account bad notahash\n"
                        << "character 0 8 0 30 25 25 1 30 2 30 3 30 0 0 0 0 0 0 0 0 128 132 0 Orphan\n"
                        << "account good " << hash << "\n"
                        << "nonsense\n";
    shard::AccountStore store;
    ASSERT_TRUE(store.Load(path, log));
    EXPECT_EQ(store.Size(), 1u);
    shard::Account* good = store.Find("good");
    ASSERT_NE(good, nullptr);
    EXPECT_TRUE(good->slots[0].has_value());
    EXPECT_FALSE(good->slots[1].has_value());  // a name already taken
    for (int line : {4, 5, 6, 7, 8, 9})
        EXPECT_NE(logText.find("line " + std::to_string(line) + ":"), std::string::npos) << line;
}

// A missing file is not an error; Load returns true with no accounts.
TEST_F(AccountFile, MissingFileIsAnEmptyStore) {
    shard::AccountStore store;
    EXPECT_TRUE(store.Load(path, log));
    EXPECT_EQ(store.Size(), 0u);
}

// Names must be non-empty, a single word, and shorter than 30 characters; passwords must be
// non-empty and shorter than 30 characters.
TEST(AccountNames, Rules) {
    EXPECT_TRUE(shard::IsValidAccountName("demo"));
    EXPECT_FALSE(shard::IsValidAccountName(""));
    EXPECT_FALSE(shard::IsValidAccountName("two words"));
    EXPECT_FALSE(shard::IsValidAccountName(std::string(30, 'a')));
    shard::AccountStore store;
    std::string error;
    EXPECT_FALSE(store.SetAccount("demo", "", 1000, error));
    EXPECT_FALSE(store.SetAccount("demo", std::string(30, 'p'), 1000, error));
}

}  // namespace
