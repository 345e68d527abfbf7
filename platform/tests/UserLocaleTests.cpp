#include "platform/UserLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

namespace L = sorvel::UserLocale;

TEST(UserLocale, PosixNamesBecomeIcuNames) {
    EXPECT_EQ(L::icuLocaleName("de_DE.UTF-8"), "de_DE");
    EXPECT_EQ(L::icuLocaleName("de_DE@euro"), "de_DE");
    EXPECT_EQ(L::icuLocaleName("fr_CA.ISO-8859-1@x"), "fr_CA");
    EXPECT_EQ(L::icuLocaleName("en_GB"), "en_GB");
    EXPECT_EQ(L::icuLocaleName("C"), "en_US");
    EXPECT_EQ(L::icuLocaleName("C.UTF-8"), "en_US");
    EXPECT_EQ(L::icuLocaleName("POSIX"), "en_US");
    EXPECT_EQ(L::icuLocaleName(""), "en_US");
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserLocale, NumbersFollowLcAllThenLcNumericThenLang) {
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv numeric("LC_NUMERIC", nullptr);
    ScopedEnv lang("LANG", nullptr);
    EXPECT_EQ(L::numberLocaleName(), "en_US");
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(L::numberLocaleName(), "fr_FR");
    setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
    EXPECT_EQ(L::numberLocaleName(), "de_DE");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(L::numberLocaleName(), "en_US");
}

TEST(UserLocale, NamesFollowLcAllThenLcCollateThenLang) {
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv collate("LC_COLLATE", nullptr);
    ScopedEnv lang("LANG", "sv_SE.UTF-8");
    EXPECT_EQ(L::collationLocaleName(), "sv_SE");
    setenv("LC_COLLATE", "de_DE.UTF-8", 1);
    EXPECT_EQ(L::collationLocaleName(), "de_DE");
    setenv("LC_ALL", "POSIX", 1);
    EXPECT_EQ(L::collationLocaleName(), "en_US");
}

}  // namespace
