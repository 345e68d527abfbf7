#include "ReviewFixture.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedDeletion.h"
#include "platform/tests/DeepChain.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace sorvel {
namespace {

using testing::chainDepth;
using testing::deepChainLevels;
using testing::ReviewTree;

std::string deepOutcome(const std::function<void()>& body) {
    try {
        body();
    } catch (const DeletionFailure& failure) {
        return "removed " + std::to_string(failure.removedContents()) + ": " + failure.reason();
    } catch (const std::exception& error) {
        return std::string("refused: ") + error.what();
    }
    return "passed";
}

// "home/Library/Caches/item/d/d/…", `levels` folders below the item.
std::string deepChainPath(int levels) {
    std::string path = "home/Library/Caches/item";
    for (int level = 0; level < levels; ++level) path += "/d";
    return path;
}

// A chain of 30,000 folders with a file at its bottom, in a cache location Home offers, goes through the review, both
// last checks and the removal on a small stack with far fewer descriptors allowed than it has levels; a change at its
// bottom, or above it while it goes, is still found, and nothing outside what was reviewed is touched.
TEST(DeepChainTest, ReviewedCheckedAndRemovedAtAnyDepth) {
    struct Case {
        const char* name;
        int levels;
        std::function<void(ReviewTree&)> afterReview;
        std::function<void(ReviewTree&)> atDeepestFolderRemoval;
        std::string validation;  // ReviewPlan::validate
        std::string removal;
        int levelsLeft;
        bool movedLeft;
    };
    const std::string changed = "refused: Files changed after review. No action was taken; rescan and review again.";
    const std::vector<Case> table = {
        {"unchanged", deepChainLevels, {}, {}, "passed", "passed", 0, false},
        // Past the descriptors allowed, as every level of a deeper chain: walked the same way, shorter to check.
        {"the deepest file edited after the review",
         300,
         [](ReviewTree& tree) {
             const UniqueFd bottom = testing::chainBottom(tree / "home/Library/Caches/item");
             const UniqueFd leaf(::openat(bottom.get(), "leaf", O_WRONLY | O_APPEND | O_CLOEXEC));
             ASSERT_EQ(::write(leaf.get(), "!", 1), 1);
         },
         {},
         changed,
         "refused: Files changed after review. Review this location again; other selected locations can continue.",
         300,
         false},
        // Going back up, the folder at level 100 is no longer below the one it was reviewed in: the removal stops
        // there instead of removing in the folder that now holds it.
        {"a folder high above moved away while the bottom goes",
         300,
         {},
         [](ReviewTree& tree) {
             ASSERT_EQ(std::rename((tree / deepChainPath(100)).c_str(), (tree / "home/Library/Caches/moved").c_str()),
                       0);
         },
         "passed",
         "removed 1: Some contents were permanently deleted before the operation stopped. Folder changed; deletion "
         "stopped.",
         99,
         true},
    };
    const testing::DescriptorLimit limit(256);
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        ReviewTree tree;
        // On a memory file system where one can be mounted: a disk that discards each removed folder's block
        // takes minutes over a chain.
        tree.folder("home/Library/Caches");
        tree.mountTmpfs("home/Library/Caches", "mode=0755");
        const testing::DeepTreeRemoval teardown(tree / "home/Library/Caches/item");
        const testing::DeepTreeRemoval movedTeardown(tree / "home/Library/Caches/moved");
        tree.folder("home");
        tree.folder("home/Library/Caches/item");
        tree.file("home/Library/Caches/beside", "kept");
        testing::makeChain(tree / "home/Library/Caches/item", c.levels, "d", "leaf");
        // A cache location Home offers: below it each entry is judged by its name and identity alone.
        FilePolicy policy({}, {}, tree.url("home", true));
        policy.setCleanupCacheRoots({tree / "home/Library/Caches/item"});
        const FileURL url = tree.url("home/Library/Caches/item", true);

        std::optional<ReviewedItem> captured;
        testing::onSmallStack(
            [&] { captured = ReviewPlan::capture(url, FileIdentity::read(url), "Selected", policy, false); });
        const ReviewedItem& item = *captured;
        EXPECT_EQ(item.inventory().size(), static_cast<size_t>(c.levels) + 2);
        if (c.afterReview) c.afterReview(tree);
        EXPECT_EQ(deepOutcome([&] { testing::onSmallStack([&] { ReviewPlan::validate(item, policy, true); }); }),
                  c.validation);
        bool deepest = true;
        const ReviewedDeletion::StepHook hook = [&](ReviewedDeletion::Step step, const std::string&) {
            if (step != ReviewedDeletion::Step::beforeFolderRemoval || !std::exchange(deepest, false)) return;
            if (c.atDeepestFolderRemoval) c.atDeepestFolderRemoval(tree);
        };
        EXPECT_EQ(deepOutcome([&] {
                      testing::onSmallStack([&] { ReviewedDeletion::remove(item, policy, nullptr, {}, hook); });
                  }),
                  c.removal);

        EXPECT_EQ(tree.exists("home/Library/Caches/item"), c.levelsLeft > 0);
        EXPECT_EQ(chainDepth(tree / "home/Library/Caches/item"), c.levelsLeft);
        EXPECT_EQ(tree.exists("home/Library/Caches/moved"), c.movedLeft);
        EXPECT_EQ(chainDepth(tree / "home/Library/Caches/moved"), 0);
        EXPECT_EQ(tree.read("home/Library/Caches/beside"), "kept");
    }
}

}  // namespace
}  // namespace sorvel
