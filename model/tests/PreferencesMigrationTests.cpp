/*
 * Runs the one-time copy of preferences from a former domain into the current one, against real
 * plist files under a temporary home. The former domain is filled through writeLegacy, then
 * runIfNeeded or adopt is called and both the returned key list and the stored values are checked.
 * The marker key is the state that ties the runs together: once it is written, later runs copy
 * nothing until it is removed.
 */
#include "HistoryTestSupport.h"

#include "model/PreferencesMigration.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

namespace fs = std::filesystem;
namespace Migration = PreferencesMigration;
constexpr std::string_view currentDomain = "local.sorvel.app";

class PreferencesMigrationTest : public testing::TemporaryHomeTest {
protected:
    FileURL preferences() const { return FileURL((root / "Library" / "Preferences").string(), true); }
    // The former domain's file on disk, for comparing raw bytes. The name has to agree with
    // Migration::legacyDomain, or the comparison would look at a file that writeLegacy never
    // touches.
    fs::path legacyFile() const { return root / "Library" / "Preferences" / "local.quenlow.app.plist"; }
    void writeLegacy(const UserDefaults::Dictionary& values) const {
        UserDefaults legacy(std::string(Migration::legacyDomain), preferences());
        for (const auto& [key, value] : values) legacy.set(key, value);
    }
    // Seven entries that must not be carried over, six of the system's and an earlier migration
    // marker, followed by four that may be. The tests expect at most those last four in the
    // returned list.
    static UserDefaults::Dictionary formerValues() {
        return {{"NSWindow Frame main", "0 0 100 100"},
                {"AppleLanguages", PropertyListValue::Array{"en"}},
                {"com.apple.something", true},
                {"WebKitCache", 1},
                {"NavPanelPath", "/"},
                {"AKLastLocale", "en"},
                {"sorvelPreferencesMigratedFrom", "elsewhere"},
                {"exclusions", PropertyListValue::Array{"/Users/ann/Library", "*.tmp"}},
                {"showHiddenFiles", true},
                {"theme", "light"},
                {"scanInterval", 7}};
    }
};

TEST_F(PreferencesMigrationTest, CopiesTheFormerKeysOnceAndWritesTheMarker) {
    writeLegacy(formerValues());
    const std::string legacyBefore = readBytes(legacyFile());
    UserDefaults defaults(std::string(currentDomain), preferences());
    defaults.set("theme", "dark");
    // A registered default is not stored in the domain, yet it counts as a present value, so the
    // former 7 must not replace the 1.
    defaults.registerDefaults({{"scanInterval", 1}});

    // The result names just the keys that were copied, in sorted order: of the four candidates,
    // theme and scanInterval drop out because the current domain already answers for them.
    EXPECT_EQ(Migration::runIfNeeded(currentDomain, defaults),
              (std::vector<std::string>{"exclusions", "showHiddenFiles"}));
    EXPECT_EQ(defaults.stringArrayForKey("exclusions"), (std::vector<std::string>{"/Users/ann/Library", "*.tmp"}));
    EXPECT_TRUE(defaults.boolForKey("showHiddenFiles"));
    EXPECT_EQ(defaults.stringForKey("theme"), "dark");  // the current value stays
    EXPECT_EQ(defaults.integerForKey("scanInterval"), 1);  // so does a registered default
    for (const char* system : {"NSWindow Frame main", "AppleLanguages", "com.apple.something", "WebKitCache",
                               "NavPanelPath", "AKLastLocale"})
        EXPECT_FALSE(defaults.object(system)) << system;
    EXPECT_EQ(defaults.stringForKey(Migration::markerKey), "local.quenlow.app");
    EXPECT_EQ(readBytes(legacyFile()), legacyBefore);  // nothing removed from the former domain

    // Done: a later run copies nothing, even a key that appeared since.
    writeLegacy({{"added later", 1}});
    EXPECT_TRUE(Migration::runIfNeeded(currentDomain, defaults).empty());
    EXPECT_FALSE(defaults.object("added later"));
}

TEST_F(PreferencesMigrationTest, WithoutFormerPreferencesTheMarkerIsStillWritten) {
    UserDefaults defaults(std::string(currentDomain), preferences());
    EXPECT_TRUE(Migration::runIfNeeded(currentDomain, defaults).empty());
    // The marker records that the check was made, not that something was copied. Former
    // preferences that turn up afterwards are therefore left alone.
    EXPECT_EQ(defaults.stringForKey(Migration::markerKey), "local.quenlow.app");
    writeLegacy(formerValues());
    EXPECT_TRUE(Migration::runIfNeeded(currentDomain, defaults).empty());
    EXPECT_FALSE(defaults.object("exclusions"));
}

TEST_F(PreferencesMigrationTest, NothingHappensWithoutADomainOrUnderTheFormerOne) {
    writeLegacy(formerValues());
    UserDefaults defaults(std::string(currentDomain), preferences());
    EXPECT_TRUE(Migration::runIfNeeded(std::nullopt, defaults).empty());
    EXPECT_TRUE(Migration::runIfNeeded(Migration::legacyDomain, defaults).empty());
    // A skipped run must not leave the marker, or the run with the proper domain below would find
    // its work done and copy nothing.
    EXPECT_FALSE(defaults.object(Migration::markerKey));
    EXPECT_FALSE(defaults.object("exclusions"));

    // Deleting the marker makes it run again.
    EXPECT_EQ(Migration::runIfNeeded(currentDomain, defaults),
              (std::vector<std::string>{"exclusions", "scanInterval", "showHiddenFiles", "theme"}));
    defaults.removeObject(Migration::markerKey);
    defaults.removeObject("exclusions");
    // The other three keys still have values from the run before, so only the one that was removed
    // is copied again.
    EXPECT_EQ(Migration::runIfNeeded(currentDomain, defaults), std::vector<std::string>{"exclusions"});
}

TEST_F(PreferencesMigrationTest, AdoptTakesSuppliedValues) {
    UserDefaults defaults(std::string(currentDomain), preferences());
    const UserDefaults::Dictionary supplied{{"zeta", 1}, {"Alpha", PropertyListValue::Data{1, 2}}, {"NSKey", 2}};
    // Supplied values pass the same filter as a migration: NSKey is dropped. The returned keys are
    // sorted with capitals first, so Alpha precedes zeta.
    EXPECT_EQ(Migration::adopt("some.domain", defaults, currentDomain, supplied),
              (std::vector<std::string>{"Alpha", "zeta"}));
    EXPECT_EQ(defaults.object("Alpha"), PropertyListValue(PropertyListValue::Data{1, 2}));
    // Three ways to have nothing to adopt: source and target are the same domain, the supplied
    // dictionary is empty, or no dictionary is given and the named domain holds no values.
    EXPECT_TRUE(Migration::adopt(currentDomain, defaults, currentDomain, UserDefaults::Dictionary{{"x", 1}}).empty());
    EXPECT_TRUE(Migration::adopt("some.domain", defaults, currentDomain, UserDefaults::Dictionary{}).empty());
    EXPECT_TRUE(Migration::adopt("absent.domain", defaults, currentDomain).empty());
    EXPECT_FALSE(defaults.object("x"));
}

}  // namespace
}  // namespace sorvel
