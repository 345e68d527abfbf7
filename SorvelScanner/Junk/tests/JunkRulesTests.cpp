#include "SorvelScanner/Junk/JunkRules.h"

#include <gtest/gtest.h>

#include <set>

namespace sorvel {
namespace {

TEST(JunkRulesTest, TableShape) {
    const auto& rules = JunkRules::all();
    ASSERT_EQ(rules.size(), 88u);
    std::set<std::string> paths;
    int quick = 0, uninstall = 0, both = 0;
    for (const auto& rule : rules) {
        paths.insert(rule.path);
        quick += rule.quickCleanupAllowed;
        uninstall += rule.uninstallAssociationAllowed;
        both += rule.quickCleanupAllowed && rule.uninstallAssociationAllowed;
        if (rule.guidance) {
            EXPECT_FALSE(rule.quickCleanupAllowed) << rule.path;
            EXPECT_FALSE(rule.uninstallAssociationAllowed) << rule.path;
        }
        EXPECT_EQ(rule.id(), rule.path);
    }
    EXPECT_EQ(paths.size(), 88u);
    EXPECT_EQ(quick, 27);
    EXPECT_EQ(uninstall, 32);
    EXPECT_EQ(both, 24);
    EXPECT_EQ(&rules, &JunkRules::all());
    EXPECT_EQ(rules[12].path, "Library/Caches/Arc");
    EXPECT_EQ(rules[13].path, "Library/Caches/company.thebrowser.Browser");
    EXPECT_EQ(rules[12].bundleID, rules[13].bundleID);
    EXPECT_EQ(rules[37].path, "Library/Application Support/MobileSync/Backup");
}

TEST(JunkRulesTest, ExactLookup) {
    ASSERT_TRUE(JunkRules::exact("Library/Caches/Zed"));
    EXPECT_EQ(JunkRules::exact("Library/Caches/Zed")->owner, "Zed");
    for (const char* path : {"library/caches/zed", "/Library/Caches/Zed", "Library/Caches/Zed/", ""})
        EXPECT_FALSE(JunkRules::exact(path)) << path;

    const auto cursor = JunkRules::exact("Library/Application Support/Cursor/CachedData");
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->category, JunkCategory::editor);
    EXPECT_EQ(cursor->owner, "Cursor");
    EXPECT_TRUE(cursor->quickCleanupAllowed);
    EXPECT_TRUE(cursor->uninstallAssociationAllowed);

    const auto discord = JunkRules::exact("Library/Logs/discord");
    ASSERT_TRUE(discord);
    EXPECT_EQ(discord->owner, "Discord logs");
    EXPECT_EQ(discord->category, JunkCategory::user);
    EXPECT_FALSE(discord->quickCleanupAllowed);
    EXPECT_FALSE(discord->uninstallAssociationAllowed);
}

TEST(JunkRulesTest, AdditionalStorageRoots) {
    const FileURL home("/home/u", true);
    const auto arc = JunkRules::additionalStorageRoots(home, "company.thebrowser.Browser");
    ASSERT_EQ(arc.size(), 1u);
    EXPECT_EQ(arc[0].path, "/home/u/Library/Application Support/Arc/User Data");
    EXPECT_TRUE(JunkRules::additionalStorageRoots(home, "com.apple.Safari").empty());
    EXPECT_EQ(JunkRules::browserProfileRoots(home, "com.google.Chrome").size(), 1u);
    EXPECT_TRUE(JunkRules::additionalStorageRoots(home, "com.google.chrome").empty());
    EXPECT_TRUE(JunkRules::reportFolderNames().contains("DiagnosticReports"));
}

}  // namespace
}  // namespace sorvel
