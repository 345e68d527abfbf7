// The skipped folders' stored list: what readers take from it and how it grows and shrinks.
#include "SorvelApp/Controllers/ScanExclusions.h"
#include "platform/UserDefaults.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sorvel {
namespace {

using Strings = std::vector<std::string>;

TEST(ScanExclusions, ReadersKeepTheTextsOfAMalformedList) {
    testing::ScratchFolder scratch;
    UserDefaults defaults("local.sorvel.test", scratch.url("Preferences", true));
    EXPECT_EQ(ScanExclusions::read(defaults), Strings{});
    defaults.set(ScanExclusions::key, "/not/a/list");
    EXPECT_EQ(ScanExclusions::read(defaults), Strings{});
    defaults.set(ScanExclusions::key, PropertyListValue(PropertyListValue::Array{
                                          PropertyListValue("/a"), PropertyListValue(7), PropertyListValue("/b")}));
    EXPECT_EQ(ScanExclusions::read(defaults), (Strings{"/a", "/b"}));
    ScanExclusions::write(defaults, {});
    ASSERT_TRUE(defaults.object(ScanExclusions::key).has_value());
    EXPECT_NE(defaults.object(ScanExclusions::key)->arrayValue(), nullptr);
}

TEST(ScanExclusions, AddingKeepsOneEntryPerPathAndRemovingKeepsTheOrder) {
    const Strings list{"/Volumes/Data/Projects", "/home/ada/Caf\u00E9"};
    EXPECT_EQ(ScanExclusions::adding(list, "/Volumes/Data/Projects"), std::nullopt);
    // The decomposed spelling is the same path.
    EXPECT_EQ(ScanExclusions::adding(list, "/home/ada/Cafe\u0301"), std::nullopt);
    EXPECT_EQ(ScanExclusions::adding(list, "/Volumes/Data/Projects/"), std::nullopt);
    // Letter case counts.
    EXPECT_EQ(ScanExclusions::adding(list, "/volumes/data/projects"),
              (Strings{"/Volumes/Data/Projects", "/home/ada/Caf\u00E9", "/volumes/data/projects"}));
    EXPECT_EQ(ScanExclusions::removing({"/a", "/b", "/a/", "/c"}, "/a"), (Strings{"/b", "/c"}));
    EXPECT_EQ(ScanExclusions::removing({"/only"}, "/only"), Strings{});
}

TEST(ScanExclusions, AFolderPickedThroughALinkIsStoredWhereItLives) {
    testing::ScratchFolder scratch;
    const std::string real = scratch.path() + "/real/Projects";
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(real, scratch.path() + "/shortcut");
    const std::string resolved = std::filesystem::canonical(real).string();
    EXPECT_EQ(ScanExclusions::storedPath(scratch.path() + "/shortcut"), resolved);
    EXPECT_EQ(ScanExclusions::storedPath(real), resolved);
    // A folder that is gone keeps the path as chosen.
    EXPECT_EQ(ScanExclusions::storedPath(scratch.path() + "/gone"), scratch.path() + "/gone");
}

}  // namespace
}  // namespace sorvel
