/*
 * Checks the stateless rules behind the Explore screen with plain inputs and no controller.
 * ExploreScreenRules picks the content, toolbar end, hints and notices from the scan state, mode
 * and query, while FolderHeader turns a node of an in-memory tree into breadcrumb segments and
 * text lines. Tests that compare formatted counts or sizes set LC_ALL to en_US.UTF-8 first, so
 * that a text such as "1,234 files" does not depend on the machine's locale.
 */
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <string>

#include "SorvelApp/Explore/Logic/ExploreScreenRules.h"
#include "SorvelApp/Explore/Logic/FolderHeader.h"
#include "SorvelApp/Explore/Logic/tests/ExploreTestTree.h"
#include "SorvelScanner/Scanning/ScanProgress.h"

namespace sorvel {
namespace {

using Rules = ExploreScreenRules::Content;

// The rows fix an order of precedence. A running scan wins even when a tree exists, a missing tree
// wins over the query "x", a query wins over the mode, and the mode decides last.
TEST(ExploreScreenRules, ContentFollowsScanTreeModeAndQuery) {
    struct Case {
        bool scanning;
        bool tree;
        ExploreMode mode;
        const char* query;
        Rules content;
        const char* key;
    };
    const Case cases[] = {
        {true, true, ExploreMode::list, "", Rules::scanning, "scanning"},
        {false, false, ExploreMode::treemap, "x", Rules::empty, "empty"},
        {false, true, ExploreMode::treemap, "", Rules::treemap, "Treemap"},
        {false, true, ExploreMode::list, "", Rules::list, "List"},
        {false, true, ExploreMode::large, "", Rules::large, "Large"},
        {false, true, ExploreMode::age, "", Rules::age, "Age"},
        {false, true, ExploreMode::age, "a", Rules::list, "List"},  // a query shows the list in every mode
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExploreScreenRules::content(c.scanning, c.tree, c.mode, c.query), c.content);
        EXPECT_EQ(ExploreScreenRules::contentKey(c.scanning, c.tree, c.mode, c.query), c.key);
    }
    // A negative selection means none, so the shown folder 4 is the target. With 7 selected, the
    // selection wins.
    EXPECT_EQ(ExploreScreenRules::targetNodeID(-1, 4), 4);
    EXPECT_EQ(ExploreScreenRules::targetNodeID(7, 4), 7);
}

TEST(ExploreScreenRules, ToolbarHintsAndNotices) {
    using End = ExploreScreenRules::ToolbarEnd;
    // The large mode has nothing at the toolbar's end until a query replaces it with the list,
    // which can be sorted.
    EXPECT_EQ(ExploreScreenRules::toolbarEnd(ExploreMode::large, ""), End::nothing);
    EXPECT_EQ(ExploreScreenRules::toolbarEnd(ExploreMode::large, "q"), End::sortPicker);
    EXPECT_EQ(ExploreScreenRules::toolbarEnd(ExploreMode::treemap, ""), End::treemapNote);
    EXPECT_EQ(ExploreScreenRules::toolbarEnd(ExploreMode::age, ""), End::ageNote);
    EXPECT_FALSE(ExploreScreenRules::showsColorBy(ExploreMode::treemap, "q"));
    // The two calls differ in the query alone: a query takes the treemap off the screen, and its
    // legend goes with it.
    EXPECT_TRUE(ExploreScreenRules::showsLegend(true, ExploreMode::treemap, "", true, false));
    EXPECT_FALSE(ExploreScreenRules::showsLegend(true, ExploreMode::treemap, "q", true, false));
    EXPECT_EQ(ExploreScreenRules::modeHint(ExploreMode::large, "x"),
              "Search results appear in List with their parent folders.");
    EXPECT_EQ(ExploreScreenRules::modeHint(ExploreMode::age, ""),
              "Double-click a folder to look inside. List supports keyboard navigation.");

    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    // One and two folders cover the singular and plural forms of the sentence.
    EXPECT_EQ(ExploreScreenRules::unreadableText(1),
              "1 folder couldn\u2019t be read, so this map may be missing some files.");
    EXPECT_EQ(ExploreScreenRules::unreadableText(2),
              "2 folders couldn\u2019t be read, so this map may be missing some files.");
    ScanProgress progress;
    progress.nodesDiscovered = 12;
    progress.bytesDiscovered = 0;
    // Zero bytes are spelled as "Zero KB", not as the digit 0.
    EXPECT_EQ(ExploreScreenRules::scanningCounts(progress), "12 items \u00B7 Zero KB found so far");
}

TEST(FolderHeader, BreadcrumbTitleAndSizeLine) {
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    // Folder a holds 1,233 files of one byte and, through b, one of 1,500 bytes. That makes 1,234
    // files and 2,733 bytes in total, the figures behind a's size line below.
    test::TreeBuilder tree("/data/scan");
    const NodeID a = tree.folder("a");
    const NodeID b = tree.folder("a/b");
    tree.file("a/b/one", 1500);
    for (int i = 0; i < 1233; ++i) tree.file("a/f" + std::to_string(i), 1);
    const auto store = tree.finish();

    // When the scan root is also the current folder there is a single segment, and its label says
    // so instead of offering a way to go there.
    const auto atRoot = FolderHeader::breadcrumb(store.get(), 0, 0);
    ASSERT_EQ(atRoot.size(), 1u);
    EXPECT_EQ(atRoot[0], (BreadcrumbSegment{0, "/data/scan", false, false, "/data/scan, current folder"}));

    // The path runs from the scan root down to b. The first flag is false for the leading segment
    // alone. The second is false for the current folder alone, whose label also has no "Go to".
    const auto deep = FolderHeader::breadcrumb(store.get(), 0, b);
    ASSERT_EQ(deep.size(), 3u);
    EXPECT_EQ(deep[0], (BreadcrumbSegment{0, "/data/scan", false, true, "Go to /data/scan"}));
    EXPECT_EQ(deep[1], (BreadcrumbSegment{a, "a", true, true, "Go to a"}));
    EXPECT_EQ(deep[2], (BreadcrumbSegment{b, "b", true, false, "b, current folder"}));

    // Without a tree the breadcrumb is empty, the name is a fixed phrase and there is no size
    // line, so the id -1 is never looked up.
    EXPECT_TRUE(FolderHeader::breadcrumb(nullptr, -1, -1).empty());
    EXPECT_EQ(FolderHeader::currentFolderName(nullptr, -1), "A closer look.");
    EXPECT_EQ(FolderHeader::currentFolderName(store.get(), b), "b");
    EXPECT_EQ(FolderHeader::sizeLine(nullptr, -1, SizeMode::physical), std::nullopt);
    // A kilobyte is 1,000 bytes here and sizes round to whole ones: 1,500 bytes read as 2 KB,
    // where units of 1,024 would give 1 KB. The 2,733 bytes of a read as 3 KB.
    EXPECT_EQ(FolderHeader::sizeLine(store.get(), b, SizeMode::logical), "2 KB \u00B7 1 file \u00B7 file size");
    EXPECT_EQ(FolderHeader::sizeLine(store.get(), a, SizeMode::physical),
              "3 KB \u00B7 1,234 files \u00B7 size on disk");

    test::TreeBuilder slash("/");
    const auto rootStore = slash.finish();
    // A tree rooted at "/" has no useful last path component, so the header uses a word in its
    // place.
    EXPECT_EQ(FolderHeader::currentFolderName(rootStore.get(), 0), "Storage");
}

}  // namespace
}  // namespace sorvel
