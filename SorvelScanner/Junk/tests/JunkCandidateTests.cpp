/*
 * Pins down the rules by which junk candidates are classified, estimated and invalidated, together
 * with the category names, the defaults of a scan result and the repointing of a target. The
 * candidate tests start from one reviewable 100-byte candidate and change a few fields, so each
 * expectation shows the effect of those fields. No files are measured here: the values are set by
 * hand.
 */
#include "SorvelScanner/Junk/JunkCandidate.h"
#include "SorvelScanner/Junk/JunkScanResult.h"

#include <gtest/gtest.h>

#include <functional>

namespace sorvel {
namespace {

TEST(JunkCategoryTest, RawValuesOrdersAndTitles) {
    EXPECT_EQ(junkCategory("browser"), JunkCategory::browser);
    // Lookup neither trims nor folds case, and an empty string is no category.
    for (const char* raw : {"Browser", " browser", "browser ", ""}) EXPECT_EQ(junkCategory(raw), std::nullopt) << raw;
    for (JunkCategory category : JunkCategories::allCases) {
        // The round trip over all cases catches a raw value that is missing or used twice.
        EXPECT_EQ(junkCategory(rawValue(category)), category);
        EXPECT_EQ(id(category), rawValue(category));
    }
    EXPECT_EQ(JunkCategories::allCases.front(), JunkCategory::developer);
    EXPECT_EQ(JunkCategories::scanOrder.front(), JunkCategory::applications);
    EXPECT_EQ(JunkCategories::scanOrder.back(), JunkCategory::developer);
    EXPECT_EQ(displayTitle(JunkCategory::applications), "App Junk");
    EXPECT_EQ(displayTitle(JunkCategory::system), "System Junk");
}

// The baseline is reviewable, has a size and has nothing to quit, so a test states just what
// differs from it.
JunkCandidate measured() {
    JunkCandidate c;
    c.url = FileURL("/home/u/Library/Caches/org.example", true);
    c.bytes = 100;
    c.canReview = true;
    return c;
}

TEST(JunkCandidateTest, Predicates) {
    struct Case {
        // A name for the failure trace, a change applied to the baseline, and the three predicates
        // expected afterwards.
        const char* name;
        std::function<void(JunkCandidate&)> set;
        bool cleanup, discovered, quitToClean;
    };
    const std::vector<Case> cases{
        {"reviewable", [](JunkCandidate&) {}, true, true, false},
        {"nothing measured", [](JunkCandidate& c) { c.bytes = 0; }, false, false, false},
        {"storage details",
         [](JunkCandidate& c) {
             // Details outweigh the other signals: recognised junk with an app to quit would
             // otherwise look like something to clean.
             c.details = StorageDetails{};
             c.recognizedJunk = true;
             c.canReview = false;
             c.appsToQuit = {"a"};
         },
         false, false, false},
        {"waits for one app",
         [](JunkCandidate& c) {
             // Review is blocked, but quitting the app would lift that, so the candidate still
             // counts as cleanup.
             c.canReview = false;
             c.appsToQuit = {"a"};
         },
         true, true, true},
        {"waits for an app and a tool",
         [](JunkCandidate& c) {
             c.canReview = false;
             c.appsToQuit = {"a"};
             // One tool beside the app is enough to turn quitToClean off, while the other two
             // predicates stay true.
             c.toolsToClose = {"node"};
         },
         true, true, false},
        {"recognised but partial",
         [](JunkCandidate& c) {
             c.recognizedJunk = true;
             // Review is still allowed here, yet a partial scan rules out cleanup; the candidate
             // remains discovered junk.
             c.scanPartial = true;
         },
         false, true, false},
        {"blocked", [](JunkCandidate& c) { c.canReview = false; }, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh baseline for each case keeps one case's changes out of the next.
        JunkCandidate candidate = measured();
        c.set(candidate);
        EXPECT_EQ(candidate.isCleanupCandidate(), c.cleanup);
        EXPECT_EQ(candidate.isDiscoveredJunk(), c.discovered);
        EXPECT_EQ(candidate.isQuitToClean(), c.quitToClean);
    }
}

TEST(JunkCandidateTest, ReclaimableEstimate) {
    struct Case {
        std::int64_t bytes, shared, expected;
    };
    // The estimate is bytes minus shared bytes, kept at zero or above: 100 with 30 shared gives
    // 70, and 100 with 150 shared gives 0. A negative shared count takes nothing off, so -5 leaves
    // 100. The last two pairs would overflow in a plain subtraction.
    for (const Case& c : {Case{100, 30, 70}, Case{100, -5, 100}, Case{100, 150, 0}, Case{-10, 0, 0},
                          Case{INT64_MIN, INT64_MAX, 0}, Case{INT64_MAX, INT64_MIN, INT64_MAX}}) {
        JunkCandidate candidate = measured();
        candidate.bytes = c.bytes;
        candidate.sharedBytes = c.shared;
        EXPECT_EQ(candidate.reclaimableEstimate(), c.expected) << c.bytes << " shared " << c.shared;
    }
}

TEST(JunkCandidateTest, InvalidatedNeedsAnotherScan) {
    JunkCandidate candidate = measured();
    candidate.appsToQuit = {"a"};
    candidate.toolsToClose = {"node"};
    candidate.reviewedItem = ReviewedItem(candidate.url, "Cache", "volume", {});
    candidate.owner = "Example";
    // Invalidating clears the review state either way; recognition decides whether the copy still
    // counts as discovered junk.
    for (bool recognized : {false, true}) {
        candidate.recognizedJunk = recognized;
        const JunkCandidate copy = candidate.invalidated("Files changed. Scan again.");
        EXPECT_FALSE(copy.canReview);
        EXPECT_EQ(copy.blockReason, "Files changed. Scan again.");
        EXPECT_TRUE(copy.scanPartial);
        EXPECT_FALSE(copy.reviewedItem.has_value());
        EXPECT_TRUE(copy.appsToQuit.empty() && copy.toolsToClose.empty());
        // Owner and size survive, so the copy still describes what was found.
        EXPECT_EQ(copy.owner, "Example");
        EXPECT_EQ(copy.bytes, 100);
        EXPECT_FALSE(copy.isCleanupCandidate());
        EXPECT_EQ(copy.isDiscoveredJunk(), recognized);
    }
}

TEST(JunkScanResultTest, DefaultsOfARequiredOnlyResult) {
    // Just the leading fields are given, so what follows checks the default member values.
    const JunkScanResult result{{}, {"issue"}, 3, std::chrono::system_clock::now()};
    EXPECT_TRUE(result.coverage.empty());
    EXPECT_EQ(result.mode, JunkScanMode::quick);
    EXPECT_EQ(result.measuredBytes, std::nullopt);
    EXPECT_EQ(result.scannedCategories.size(), 6u);
    // Unless told otherwise, a result counts every scanned category as requested.
    EXPECT_EQ(result.requestedCategories, result.scannedCategories);
    EXPECT_FALSE(result.unfinished);
    EXPECT_EQ(result.performance, ScanPerformance{});
}

TEST(JunkScanTargetTest, RepointedKeepsEverythingButTheLocation) {
    JunkScanTarget target(FileURL("/h/Library/Caches/x", true), JunkCategory::browser, "X", {"org.x"}, {"x"},
                          "Cache of X", std::nullopt, true);
    EXPECT_FALSE(target.developerLocation || target.atomic);
    // Set after construction, so the check on the moved target shows that repointing carries over
    // later changes too, not just constructor arguments.
    target.atomic = true;
    const JunkScanTarget moved = target.repointed(FileURL("/h/Library/Caches/x/part", true));
    EXPECT_EQ(moved.url().path, "/h/Library/Caches/x/part");
    // Repointing returns a new target and leaves the original's location alone.
    EXPECT_EQ(target.url().path, "/h/Library/Caches/x");
    EXPECT_TRUE(moved.atomic);
    EXPECT_EQ(moved.evidence(), "Cache of X");
    EXPECT_EQ(moved.ownerBundleIDs(), std::set<std::string>{"org.x"});
    EXPECT_TRUE(moved.cacheDomain());
}

}  // namespace
}  // namespace sorvel
