/*
 * Checks that a password sealed by Protect comes back through Reveal, that the stored form does
 * not show it, and that the key file is open to its owner only. Each fixture test has its own
 * temporary folder, where the first Protect has to make the key and its folders. Damaged and
 * foreign values must fail.
 */
#include "platform/secretprotector.h"

#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class SecretProtectorTest : public ::testing::Test
{
protected:
    // Members are built in the order they are declared: keyPath reads dir and protector reads
    // keyPath, so this order must stay.
    TempDir dir;
    std::string keyPath = dir.Path() + "/config/tavrick/secret.key";
    SecretProtector protector{keyPath};
};

// Gives the permission bits alone, and 0 when stat fails, so a 0 in these tests stands for a
// missing key file.
unsigned Mode(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

} // namespace

TEST_F(SecretProtectorTest, ProtectsWithAKeyOnlyTheUserMayRead)
{
    std::string stored;
    ASSERT_TRUE(protector.Protect("s3cret pass", stored));
    EXPECT_TRUE(SecretProtector::IsProtected(stored));
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    EXPECT_EQ(Mode(keyPath), 0600u);
    EXPECT_EQ(Mode(dir.Path() + "/config/tavrick"), 0700u);
    EXPECT_EQ(ReadFileBytes(keyPath).size(), 32u);

    std::string plain;
    // A second object on the same path opens the value, so nothing kept in the first object is
    // needed for it.
    ASSERT_TRUE(SecretProtector(keyPath).Reveal(stored, plain));
    EXPECT_EQ(plain, "s3cret pass");

    // Every protection takes a fresh nonce, so equal passwords do not show as equal.
    std::string again;
    ASSERT_TRUE(protector.Protect("s3cret pass", again));
    EXPECT_NE(again, stored);
}

TEST_F(SecretProtectorTest, EmptyAndLatin1PasswordsComeBackByteForByte)
{
    for (const std::string &password : {std::string(), std::string("caf\xE9 \x01;|\"")}) {
        std::string stored, plain;
        ASSERT_TRUE(protector.Protect(password, stored));
        ASSERT_TRUE(protector.Reveal(stored, plain));
        EXPECT_EQ(plain, password);
    }
}

TEST_F(SecretProtectorTest, AValueWithoutThePrefixIsTakenAsItStands)
{
    std::string plain;
    EXPECT_TRUE(protector.Reveal("old plain password", plain));
    EXPECT_EQ(plain, "old plain password");
    // Reading a plain value makes no key.
    EXPECT_EQ(Mode(keyPath), 0u);
}

TEST_F(SecretProtectorTest, DamagedOrForeignValuesDoNotOpen)
{
    std::string stored;
    ASSERT_TRUE(protector.Protect("pw", stored));

    TempDir other;
    SecretProtector foreign(other.Path() + "/secret.key");
    std::string foreignStored;
    ASSERT_TRUE(foreign.Protect("pw", foreignStored));

    std::string flipped = stored;
    // The new character always differs from the old one: A becomes B, and anything else becomes A.
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
    for (const std::string &bad :
         {flipped, foreignStored, std::string("enc1:"), std::string("enc1:not base64!"),
          stored.substr(0, 12)}) {
        // Filled beforehand so that the check below shows Reveal emptying its output when it
        // fails.
        std::string plain = "left over";
        EXPECT_FALSE(protector.Reveal(bad, plain)) << bad;
        EXPECT_TRUE(plain.empty());
    }
}

TEST_F(SecretProtectorTest, ADamagedKeyFileIsNeitherUsedNorReplaced)
{
    std::string stored;
    ASSERT_TRUE(protector.Protect("pw", stored));
    WriteFileBytes(keyPath, "short");
    std::string plain, again;
    // The same object used the good key just before, so these failures require it to notice the
    // changed file.
    EXPECT_FALSE(protector.Reveal(stored, plain));
    EXPECT_FALSE(protector.Protect("pw", again));
    EXPECT_EQ(ReadFileBytes(keyPath), "short");
}

TEST(SecretProtectorPath, KeyLivesUnderTheUsersConfigFolder)
{
    ScopedEnv home("HOME", "/home/op");
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/home/op/.cfg");
        EXPECT_EQ(SecretProtector::DefaultKeyPath(), "/home/op/.cfg/tavrick/secret.key");
    }
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(SecretProtector::DefaultKeyPath(), "/home/op/.config/tavrick/secret.key");
}
