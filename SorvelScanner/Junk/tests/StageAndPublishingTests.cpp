/*
 * Checks how a junk scan reports its progress: the numbers and titles of the stages, the folding
 * of timing events into one fraction and label, and the rule for when measuring publishes a
 * preview. The publishing tests drive publishMeasuringProgress through a small struct that keeps
 * one PublishState across calls, so a call is judged against the index and time last published.
 * They pass the time in themselves and need no waiting. The last test runs measureJunkTargets on
 * files in a test home with a fixed clock and sees the same rule from outside.
 */
#include "SorvelScanner/Junk/MeasuringPublisher.h"
#include "SorvelScanner/Junk/ScanStageProgress.h"
#include "SorvelScanner/Junk/tests/MeasuringFixture.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using Event = ScanTimingProgress;

// Raw values start at 0 while steps start at 1, so raw value 3 is step 4 and raw value 4 is
// already out of range. The flag given to count stands for a deep scan, which has one stage more.
TEST(ScanStageTest, StepsTitlesAndRawValues) {
    EXPECT_EQ(ScanStages::step(ScanStage::applications), 1);
    EXPECT_EQ(ScanStages::count(true), 4);
    EXPECT_EQ(ScanStages::count(false), 3);
    EXPECT_EQ(ScanStages::fromRawValue(3), ScanStage::measuringStorage);
    EXPECT_EQ(ScanStages::fromRawValue(4), std::nullopt);
    EXPECT_EQ(ScanStages::fromRawValue(-1), std::nullopt);
    EXPECT_EQ(ScanStages::title(ScanStage::discovery), "Finding caches and logs");
}

TEST(ScanStageProgressTest, Folding) {
    // One object takes all the events down to the deep scan below, so their order matters: a later
    // check relies on what the earlier events left.
    ScanStageProgress quick;
    EXPECT_EQ(quick.fraction(), 0);
    EXPECT_EQ(quick.label(), "Preparing scan\u2026");
    quick.apply(Event::entries(12));  // before any stage: counted, no fraction
    EXPECT_EQ(quick.entriesInLocation, 12);
    EXPECT_EQ(quick.fraction(), 0);

    quick.apply(Event::stageEvent(ScanStage::applications));
    quick.apply(Event::stageEvent(ScanStage::discovery));
    // Finished stages count, the current one does not yet: in the second of three, one is done,
    // which gives 1/3.
    EXPECT_NEAR(quick.fraction(), 1.0 / 3, 1e-12);
    quick.apply(Event::stageEvent(ScanStage::applications));  // stages only move forward
    quick.apply(Event::stageEvent(ScanStage::measuringStorage));  // not in a quick scan
    EXPECT_EQ(quick.label(), "Step 2 of 3 \u00B7 Finding caches and logs");

    quick.apply(Event::stageEvent(ScanStage::measuringJunk));
    quick.apply(Event::measuring(50, 200, 1.0));
    // Two stages are done and the third stands at 50 of 200: (2 + 0.25) / 3 = 0.75.
    EXPECT_NEAR(quick.fraction(), 0.75, 1e-12);
    const ScanStageProgress before = quick;
    // A total of zero, a negative count and a count above its total are refused whole. Comparing
    // the full object shows that no other field moves either.
    for (const Event& refused : {Event::measuring(5, 0, 0), Event::measuring(-1, 3, 0), Event::measuring(4, 3, 0)}) {
        quick.apply(refused);
        EXPECT_EQ(quick, before);
    }
    quick.apply(Event::measuring(3, 3, 2.0));
    EXPECT_EQ(quick.fraction(), 1);
    // Taken at its word, 1 of 10 would give (2 + 0.1) / 3 = 0.7, below the 1 already reached.
    quick.apply(Event::measuring(1, 10, 3.0));  // never backwards
    EXPECT_EQ(quick.fraction(), 1);
    quick.apply(Event::files(100));
    quick.apply(Event::files(40));
    EXPECT_EQ(quick.filesChecked, 100);

    ScanStageProgress deep(true);
    deep.apply(Event::stageEvent(ScanStage::measuringStorage));
    EXPECT_EQ(deep.label(), "Step 4 of 4 \u00B7 Measuring other app storage");
    ScanStageProgress finishing(true);
    finishing.apply(Event::stageEvent(ScanStage::measuringJunk));
    finishing.apply(Event::finishing());  // with no total: the stage's start
    EXPECT_EQ(finishing.completed, 0);
    // Junk measuring is the third of four stages here, so two are done and the fraction is one
    // half.
    EXPECT_NEAR(finishing.fraction(), 2.0 / 4, 1e-12);
}

TEST(JunkScanPreviewTest, DiscoveredBytes) {
    JunkScanPreview preview;
    // With no category recorded the sum is 0, and below it is 5 + 7 = 12.
    EXPECT_EQ(preview.discoveredBytes(), 0);
    preview.categoryBytes = {{JunkCategory::browser, 5}, {JunkCategory::user, 7}};
    EXPECT_EQ(preview.discoveredBytes(), 12);
}

// The publish step with the clock in the test's hand.
struct Publishing {
    std::vector<JunkScanTarget> owned;
    // These point into owned, so a copy of this struct would still point at the targets of its
    // source.
    std::vector<const JunkScanTarget*> targets;
    std::vector<JunkCategory> ordered;
    std::set<JunkCategory> requested;
    std::vector<ScanCoverage> coverage;
    std::vector<JunkCandidate> candidates;
    std::vector<std::string> issues;
    JunkMeasuring::PublishState state;
    testing::Recorded recorded;

    Publishing(std::vector<JunkCategory> categories, std::vector<JunkCategory> order) : ordered(std::move(order)) {
        // Read from the member, as the parameter has been moved from by now.
        requested = {ordered.begin(), ordered.end()};
        for (size_t i = 0; i < categories.size(); ++i)
            owned.emplace_back(FileURL("/h/t" + std::to_string(i), true), categories[i], "o", std::set<std::string>{},
                               std::set<std::string>{}, "e", std::nullopt, true);
        // A pass of its own once owned is full: growing the vector moves its elements and would
        // leave earlier pointers dangling.
        for (const auto& target : owned) targets.push_back(&target);
    }
    // True when the call published.
    bool at(int64_t index, double now) {
        // Made anew on each call, so coverage and candidates that a test adds between calls are
        // seen.
        const JunkMeasuring::PublishInputs inputs{targets, ordered, requested, coverage, candidates, issues, 0, 0.0};
        JunkMeasuring::publishMeasuringProgress(index, inputs, state, now, recorded.callbacks());
        // The index stays in the state after a publish, so asking again for the same index would
        // answer true even if nothing new was published. Use each index once per run.
        return state.lastPublishedIndex == index;
    }
};

TEST(MeasuringPublisherTest, ThrottleAndFinishedCategories) {
    using C = JunkCategory;
    // At index n the targets 0 to n - 1 are measured and n comes next. Targets 0 to 2 are
    // applications, 3 and 4 are user, so index 3 closes the first category and index 5, the number
    // of targets, ends the run.
    Publishing run({C::applications, C::applications, C::applications, C::user, C::user}, {C::applications, C::user});
    JunkCandidate app;
    app.category = C::applications;
    app.bytes = 10;
    app.canReview = true;
    run.coverage.emplace_back(FileURL("/h/t0", true), CoverageState::measured, "m");
    run.coverage.emplace_back(FileURL("/h/t1", true), CoverageState::unsupported, "u");
    run.coverage.emplace_back(FileURL("/h/t2", true), CoverageState::partial, "p");
    EXPECT_TRUE(run.at(0, 0.0));
    EXPECT_TRUE(run.recorded.previews.back().completedResult->scannedCategories.empty());
    run.candidates.push_back(app);
    EXPECT_FALSE(run.at(1, 0.01));
    EXPECT_FALSE(run.at(2, 5.0));  // time enough, but fewer than 64 locations
    JunkCandidate user = app;
    user.category = C::user;
    EXPECT_TRUE(run.at(3, 5.0));  // applications just finished
    const JunkScanPreview& preview = run.recorded.previews.back();
    EXPECT_EQ(preview.activeCategory, C::user);
    EXPECT_EQ(preview.completedResult->scannedCategories, std::set<C>{C::applications});
    EXPECT_EQ(preview.completedResult->candidates.size(), 1u);
    EXPECT_EQ(preview.completedResult->scannedLocations, 2);  // measured and partial, not unsupported
    EXPECT_TRUE(preview.completedResult->unfinished);
    run.candidates.push_back(user);
    // One location and 0.01 s after the last publish, with a user target still open, no reason to
    // publish holds.
    EXPECT_FALSE(run.at(4, 5.01));
    EXPECT_TRUE(run.at(5, 5.02));  // the final call always publishes
    EXPECT_EQ(run.recorded.previews.back().activeCategory, std::nullopt);
    EXPECT_EQ(run.recorded.previews.back().categoryBytes, (std::map<C, int64_t>{{C::applications, 10}, {C::user, 10}}));
    EXPECT_EQ(run.recorded.previews.size(), 3u);
    // Indexes 0, 3 and 5 published, with two timing events each: a file count, then a measuring
    // count. Entries 4 and 5 therefore belong to the last publish.
    EXPECT_EQ(run.recorded.timing.size(), 6u);
    EXPECT_EQ(run.recorded.timing[4], ScanTimingProgress::files(0));
    EXPECT_EQ(run.recorded.timing[5].completed, 5);
}

TEST(MeasuringPublisherTest, ManyQuickLocationsPublishEvery64AndATenthOfASecond) {
    // At 0.0015 s a location, 66 take 0.099 s and 67 take 0.1005 s, so publishes fall 67 apart.
    // The next would be 201, past the end, and 200 comes from the final call.
    Publishing run(std::vector<JunkCategory>(200, JunkCategory::browser), {JunkCategory::browser});
    std::vector<int64_t> published;
    for (int64_t i = 0; i <= 200; ++i)
        if (run.at(i, 0.0015 * static_cast<double>(i))) published.push_back(i);
    // 64 locations take 0.096 s here: the tenth of a second decides.
    EXPECT_EQ(published, (std::vector<int64_t>{0, 67, 134, 200}));

    // A whole second a location meets the time condition at each step, which leaves the count of
    // 64 to decide.
    Publishing slow(std::vector<JunkCategory>(200, JunkCategory::browser), {JunkCategory::browser});
    published.clear();
    for (int64_t i = 0; i <= 200; ++i)
        if (slow.at(i, static_cast<double>(i))) published.push_back(i);
    EXPECT_EQ(published, (std::vector<int64_t>{0, 64, 128, 192, 200}));
}

TEST(MeasuringPublisherTest, CategoryBytesCountFoundJunkOnly) {
    Publishing run({JunkCategory::user}, {JunkCategory::user, JunkCategory::browser});
    JunkCandidate zero, storage, partial, recognised;
    // Sets what the four share; the lines below give each candidate what makes it differ.
    for (JunkCandidate* c : {&zero, &storage, &partial, &recognised}) {
        c->category = JunkCategory::browser;
        c->bytes = 100;
    }
    zero.bytes = 0;
    zero.canReview = true;
    storage.details = StorageDetails{};
    storage.canReview = true;
    partial.scanPartial = true;
    partial.canReview = true;
    recognised.scanPartial = true;
    recognised.recognizedJunk = true;
    run.candidates = {zero, storage, partial, recognised};
    ASSERT_TRUE(run.at(0, 0));
    const JunkScanPreview& preview = run.recorded.previews.back();
    // Three of the candidates hold 100 bytes, so a sum of 100 means that just one of them was
    // counted. The user category found nothing and has no entry at all, rather than a zero.
    EXPECT_EQ(preview.categoryBytes, (std::map<JunkCategory, int64_t>{{JunkCategory::browser, 100}}));
    EXPECT_TRUE(preview.completedResult->candidates.empty());  // browser has not finished
}

// The measuring with a clock that does not move: the first target, each new category and the end publish.
TEST(MeasuringPublisherTest, AFrozenClockPublishesOnlyWhatMustBeTold) {
    testing::MeasuringHome home;
    std::vector<JunkScanTarget> targets;
    // The 66 applications targets go past the 64-location mark: with no time passing, the count
    // alone must not publish at 64, and the next publish waits for the new category at 66.
    for (int i = 0; i < 70; ++i) {
        home.file("Library/Caches/c" + std::to_string(i), 10);
        targets.emplace_back(home.url("Library/Caches/c" + std::to_string(i), false),
                             i < 66 ? JunkCategory::applications : JunkCategory::user, "o", std::set<std::string>{},
                             std::set<std::string>{}, "e", std::nullopt, true);
    }
    JunkScanContext context;
    context.uptime = [] { return 42.0; };
    testing::Recorded recorded;
    JunkMeasuring::measureJunkTargets(home.request(targets), recorded.callbacks(), context);
    std::vector<int64_t> completed;
    for (const auto& preview : recorded.previews) completed.push_back(preview.completedLocations);
    EXPECT_EQ(completed, (std::vector<int64_t>{0, 66, 70}));
    // The closing publish at 70 has no next target to name, so there are two progress lines for
    // three previews.
    EXPECT_EQ(recorded.progress, (std::vector<std::string>{"Measuring junk: " + targets[0].url().path,
                                                           "Measuring junk: " + targets[66].url().path}));
}

}  // namespace
}  // namespace sorvel
