/*
 * Checks the protected places of a home laid out under "/home", and then the rules for what counts
 * as a cache. A path is first matched to the cache root above it, and saved data beneath such a
 * root is told apart from what can be rebuilt. Some answers depend on HOME and XDG_CACHE_HOME, so
 * those tests change the process environment through a scoped object. Because the environment is
 * shared by the whole process, they must not run beside other threads that read it.
 */
#include "SorvelScanner/Policy/CacheLocationPolicy.h"
#include "PolicyTestTexts.h"
#include "SorvelScanner/Policy/FilePolicy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {
namespace {

using testing::dataText;
using testing::profileText;

// Points HOME at a home for one test, with no XDG cache folder of its own.
class ScopedCacheHome {
public:
    explicit ScopedCacheHome(const std::string& home) {
        // Copies the old values before anything is changed, since a later setenv may invalidate
        // the pointer that getenv returned. A variable that isn't set gets no entry.
        for (const char* name : {"HOME", "XDG_CACHE_HOME"})
            if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_CACHE_HOME");
    }
    // XDG_CACHE_HOME is cleared first because, if it was unset at the start, saved_ has no entry
    // for it and the loop wouldn't remove a value set by the test.
    ~ScopedCacheHome() {
        ::unsetenv("XDG_CACHE_HOME");
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

// Where this platform keeps the same kinds of personal data, with the texts of the nearest written rows.
TEST(ProtectedLocationsTest, PlatformRows) {
    const FileURL home("/home/u", true);
    struct Case {
        std::string path;
        std::optional<std::string> reason;
    };
    // A keyrings folder is protected together with its contents, but its parent ".local/share" is
    // not. Browser profiles follow the same rule as elsewhere: Cache, Code Cache and GPUCache are
    // free while Cookies or Local State are not. The last row has a profile-like path under
    // ".cache", which is outside the protected ".config" folder.
    const std::vector<Case> cases = {
        {"/home/u/.ssh/id_ed25519", dataText},
        {"/home/u/.gnupg", dataText},
        {"/home/u/.local/share/keyrings/login.keyring", dataText},
        {"/home/u/.local/share/keyrings", dataText},
        {"/home/u/.local/share", std::nullopt},
        {"/home/u/.password-store/mail.gpg", dataText},
        {"/home/u/.pki/nssdb", dataText},
        {"/home/u/.mozilla/firefox/x.default/cache2", dataText},
        {"/home/u/.thunderbird/profile/Mail", dataText},
        {"/home/u/.config/google-chrome/Default/Cookies", "Google Chrome" + profileText},
        {"/home/u/.config/google-chrome/Default/Cache/x", std::nullopt},
        {"/home/u/.config/google-chrome/Profile 2/Code Cache", std::nullopt},
        {"/home/u/.config/google-chrome/Local State", "Google Chrome" + profileText},
        {"/home/u/.config/chromium/Default/History", "Chromium" + profileText},
        {"/home/u/.config/BraveSoftware/Brave-Browser/Default/Login Data", "Brave" + profileText},
        {"/home/u/.config/microsoft-edge/Default/GPUCache", std::nullopt},
        {"/home/u/.config/microsoft-edge/Default/Sessions", "Microsoft Edge" + profileText},
        {"/home/u/.config/vivaldi/Default/Bookmarks", "Vivaldi" + profileText},
        {"/home/u/.config/opera/GPUCache/x", std::nullopt},
        {"/home/u/.config/opera/Cookies", "Opera" + profileText},
        {"/home/u/.config/other-app/state", std::nullopt},
        {"/home/u/.cache/google-chrome/Default/Cache", std::nullopt},
    };
    const PersonalLocations locations(home);
    for (const auto& c : cases) EXPECT_EQ(locations.protectionReason(FileURL(c.path)), c.reason) << c.path;
    // The written rows are unchanged in number.
    EXPECT_EQ(locations.data.size(), 11u);
    EXPECT_EQ(locations.profiles.size(), 11u);
}

TEST(CacheLocationPolicyTest, CacheRoots) {
    const std::string home = "/Users/u";
    // HOME is set to the same path as homeURL, so the lookups below are made for the current
    // user's own home. It has to be in place before the first of them.
    ScopedCacheHome scoped(home);
    const FileURL homeURL(home, true);
    struct Case {
        std::string path;
        std::optional<std::string> root;
    };
    // A root is returned only for something strictly beneath it, so the Caches folder itself gives
    // none. The last row starts with the text of a cache root, but its ".." leads out to
    // "Library/Documents/x", so comparing the raw text would be wrong.
    const std::vector<Case> cases = {
        {home + "/Library/Caches", std::nullopt},
        {home + "/Library/Caches/x/y", home + "/Library/Caches"},
        {home + "/Library/Containers/com.x/Data/Library/Caches/a",
         home + "/Library/Containers/com.x/Data/Library/Caches"},
        {home + "/Library/Containers/com.x/Data/Library/Caches", std::nullopt},
        {home + "/Library/Containers/com.x/Data/Library/Logs/a", std::nullopt},
        {"/Library/Caches/com.x", "/Library/Caches"},
        {"/Library/Caches", std::nullopt},
        {home + "/.cache/pip/http", home + "/.cache"},
        {home + "/Documents/x", std::nullopt},
        {home + "/Library/Caches/../Documents/x", std::nullopt},
    };
    for (const auto& c : cases) {
        // The result is turned into an optional path so that a missing root and a wrong root are
        // both caught by one comparison.
        const auto root = CacheLocationPolicy::cacheRoot(FileURL(c.path), homeURL);
        EXPECT_EQ(root ? std::optional<std::string>(root->path) : std::nullopt, c.root) << c.path;
    }
    // Another user's home never counts the system-wide roots.
    EXPECT_FALSE(CacheLocationPolicy::cacheRoot(FileURL("/Library/Caches/com.x"), FileURL("/Users/other", true)));
    EXPECT_TRUE(CacheLocationPolicy::Domains(FileURL("/Users/other", true)).global.empty());
    EXPECT_EQ(CacheLocationPolicy::Domains(homeURL).global.size(), 2u);
}

TEST(CacheLocationPolicyTest, OwnCacheDirectory) {
    ScopedCacheHome scoped("/home/u");
    // Checked before the result is dereferenced on the next line.
    ASSERT_TRUE(CacheLocationPolicy::currentUserCacheDirectory());
    EXPECT_EQ(CacheLocationPolicy::currentUserCacheDirectory()->path, "/home/u/.cache");
    ::setenv("XDG_CACHE_HOME", "/var/cache/u/./x/..", 1);
    // The "." is dropped and "x/.." cancels out, leaving "/var/cache/u". The variable was changed
    // after the first call, so the folder must be worked out anew on each call.
    EXPECT_EQ(CacheLocationPolicy::currentUserCacheDirectory()->path, "/var/cache/u");
    ::setenv("XDG_CACHE_HOME", "relative", 1);
    // A relative value is ignored and the folder falls back to ".cache" in HOME.
    EXPECT_EQ(CacheLocationPolicy::currentUserCacheDirectory()->path, "/home/u/.cache");
    // A cache folder at or above the home would make the whole home a cache.
    ::setenv("XDG_CACHE_HOME", "/home", 1);
    // "/home" contains "/home/u", so there is no answer at all here, not even the ".cache"
    // fallback.
    EXPECT_FALSE(CacheLocationPolicy::currentUserCacheDirectory());
}

TEST(CacheLocationPolicyTest, SavedData) {
    const FileURL root("/Users/u/Library/Caches", true);
    // True means the item holds data to keep although it lies in a cache folder. INDEXEDDB shows
    // that case doesn't matter for these names, unlike the browser cache names, which are exact.
    EXPECT_TRUE(CacheLocationPolicy::preservesSavedData(
        FileURL("/Users/u/Library/Caches/com.x/Service Worker/CacheStorage"), root));
    EXPECT_FALSE(CacheLocationPolicy::preservesSavedData(FileURL("/Users/u/Library/Caches/com.x/fsCachedData"), root));
    EXPECT_TRUE(CacheLocationPolicy::preservesSavedData(FileURL("/Users/u/Library/Caches/com.x/INDEXEDDB"), root));
}

TEST(ContainerCachesTest, SafariCaches) {
    const FileURL home("/Users/u", true);
    const auto roots = FilePolicy::containerCacheRoots(home);
    // Asserted because the first root is read next.
    ASSERT_EQ(roots.size(), 4u);
    EXPECT_EQ(roots[0].key(), "/Users/u/Library/Containers/com.apple.Safari/Data/Library/Caches/WebKit/NetworkCache");
    // Support extends to what lies beneath a listed root, not to the whole Caches folder around
    // it: x in NetworkCache passes, while its neighbour Other is refused.
    EXPECT_TRUE(FilePolicy::isSupportedContainerCache(
        FileURL("/Users/u/Library/Containers/com.apple.Safari/Data/Library/Caches/WebKit/NetworkCache/x"), home));
    EXPECT_FALSE(FilePolicy::isSupportedContainerCache(
        FileURL("/Users/u/Library/Containers/com.apple.Safari/Data/Library/Caches/Other"), home));
}

}  // namespace
}  // namespace sorvel
