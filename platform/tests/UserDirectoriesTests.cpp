#include "platform/UserDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

class UserDirectoriesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* home = std::getenv("HOME")) saved_ = home;
        std::string pattern = (fs::temp_directory_path() / "sorvel-home-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        scratch_ = fs::canonical(pattern);
    }
    void TearDown() override {
        if (saved_)
            ::setenv("HOME", saved_->c_str(), 1);
        else
            ::unsetenv("HOME");
        fs::remove_all(scratch_);
    }

    fs::path scratch_;
    std::optional<std::string> saved_;
};

TEST_F(UserDirectoriesTest, TheHomeIsItsRealPlaceWhateverLinkLeadsThere) {
    // Image-based desktops keep homes in /var/home and make /home a link to it.
    fs::create_directories(scratch_ / "var/home/u");
    fs::create_directory_symlink(scratch_ / "var/home", scratch_ / "home");
    ::setenv("HOME", (scratch_ / "home/u").c_str(), 1);
    EXPECT_EQ(homeDirectory(), FileURL((scratch_ / "var/home/u").string(), true));

    // Asked again after HOME changed: resolved again.
    fs::create_directories(scratch_ / "other");
    ::setenv("HOME", (scratch_ / "other/./").c_str(), 1);
    EXPECT_EQ(homeDirectory(), FileURL((scratch_ / "other").string(), true));

    // A home that is not there stays as written.
    const std::string missing = (scratch_ / "missing/u").string();
    ::setenv("HOME", missing.c_str(), 1);
    EXPECT_EQ(homeDirectory(), FileURL(missing, true));
}

TEST_F(UserDirectoriesTest, WithoutAnAbsoluteHomeThePasswordDatabaseAnswers) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    std::error_code error;
    const fs::path expected = fs::canonical(entry->pw_dir, error);
    const std::string answer = error ? std::string(entry->pw_dir) : expected.string();
    ::unsetenv("HOME");
    EXPECT_EQ(homeDirectory().path, answer);
    ::setenv("HOME", "relative/home", 1);
    EXPECT_EQ(homeDirectory().path, answer);
}

}  // namespace
}  // namespace sorvel
