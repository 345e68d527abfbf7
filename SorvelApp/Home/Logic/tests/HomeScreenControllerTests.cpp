#include "SorvelApp/Home/Logic/HomeScreenController.h"

#include "SorvelApp/Home/Logic/Common/HomeCardsText.h"
#include "SorvelApp/Home/Logic/Common/HomeReportText.h"
#include "SorvelApp/Controllers/tests/AdminHelperTestSupport.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupRun.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "model/FileIdentity.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace sorvel {
namespace screen_controller_tests {

using namespace home_testing;

const std::string cacheA = "/home/ann/.cache/a";
const std::string cacheB = "/home/ann/.cache/b";
const std::string inside = "/home/ann/.cache/a/inside";
const std::string logs = "/home/ann/.local/state/logs";

struct ScreenHarness : ControllerHarness {
    explicit ScreenHarness(SorvelAdminHelper* helper = nullptr, bool deferredBackground = false)
        : ControllerHarness({}, deferredBackground),
          screen(HomeScreenController::Services{.scan = *controller,
                                                .quit = *quit,
                                                .run = *run,
                                                .cleanup = *cleanup,
                                                .telemetry = telemetry.telemetry,
                                                .adminHelper = helper,
                                                .activate = [this](const HomeQuitApp& app) {
                                                    activated.push_back(app.id);
                                                    return true;
                                                }}) {
        published = screen.state.observeChanges([this](const HomeScreenState&) { ++publications; });
    }

    // A finished scan of these locations, which the screen takes over as it comes.
    void show(std::vector<JunkCandidate> candidates) { scanTo(std::move(candidates)); }
    const HomeScreenState& state() const { return screen.state.get(); }

    telemetry_testing::TelemetryHarness telemetry;
    std::vector<std::int32_t> activated;
    HomeScreenController screen;
    int publications = 0;
    Subscription published;
};

std::vector<JunkCandidate> fourLocations() {
    return {candidate(cacheA, 100), candidate(inside, 10), candidate(cacheB, 200),
            candidate(logs, 300, JunkCategory::browser)};
}

TEST(HomeScreenController, ANewResultIsTakenOverOnceWithItsDefaultSelectionAndDropsTheOldSheet) {
    ScreenHarness h;
    h.show(fourLocations());
    EXPECT_EQ(h.state().selectedCleanup, (std::set<std::string>{cacheA, inside, cacheB, logs}));
    ASSERT_TRUE(h.state().availableQuitPrompt.has_value());

    h.screen.openReview(JunkCategory::applications);
    h.screen.setChoosingFiles(true);
    h.screen.select({cacheB}, false);
    const int before = h.publications;
    h.controller->result.modify([](auto&) {});  // the same result changed in place: the screen's state stays
    EXPECT_EQ(h.publications, before);
    EXPECT_EQ(h.state().selectedCleanup.count(cacheB), 0u);

    // A result is known by its date.
    h.scanner = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
        JunkScanResult later = resultWith({candidate(cacheB, 50)});
        later.date += std::chrono::minutes(1);
        return later;
    };
    h.controller->startScan();
    h.finishWork();
    EXPECT_EQ(h.state().selectedCleanup, std::set<std::string>{cacheB});
    EXPECT_TRUE(h.state().selection.empty());
    EXPECT_FALSE(h.state().category.has_value());
    EXPECT_FALSE(h.state().openedCategory.has_value());
    EXPECT_FALSE(h.state().choosingFiles);
}

TEST(HomeScreenController, WhoeverDrawsTheTakeOverReadsTheNewSelectionAndAResultFromBeforeIsTakenOverAtOnce) {
    ScreenHarness h;
    std::optional<std::set<std::string>> drawn;
    const Subscription drawing = h.screen.state.observeChanges([&](const HomeScreenState&) {
        const HomeFacts facts = h.screen.facts();
        if (!facts.result || !facts.selectedFlags) return;
        drawn = h.state().selectedCleanup;
        EXPECT_EQ(*facts.selectedFlags,
                  HomeResultFigures::of(**h.controller->result).flags(**h.controller->result, *drawn));
    });
    h.show(fourLocations());
    EXPECT_EQ(drawn, (std::set<std::string>{cacheA, inside, cacheB, logs}));

    HomeScreenController later(HomeScreenController::Services{.scan = *h.controller,
                                                              .quit = *h.quit,
                                                              .run = *h.run,
                                                              .cleanup = *h.cleanup,
                                                              .telemetry = h.telemetry.telemetry});
    EXPECT_EQ(later.state->selectedCleanup, (std::set<std::string>{cacheA, inside, cacheB, logs}));
}

// A result's figures and flags come from its scan's worker and its heap: the screen lets the last of them go off
// its own thread, where freeing them cannot wait for that heap while its free pages go back after the next scan.
TEST(HomeScreenController, ALastResultsFiguresAndFlagsAreFreedOffItsThread) {
    ScreenHarness h(nullptr, true);
    h.show(fourLocations());
    std::weak_ptr<const HomeResultFigures> figures;
    {
        const HomeFacts first = h.screen.facts();  // as a drawing of the result reads them
        ASSERT_TRUE(first.figures && first.selectedFlags);
        figures = first.figures;
    }
    h.scanner = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
        JunkScanResult later = resultWith({candidate(cacheB, 50)});
        later.date += std::chrono::minutes(1);
        return later;
    };
    h.controller->startScan();
    (void)h.screen.facts();  // the drawing of the scan under way
    EXPECT_FALSE(figures.expired()) << "freed on the interface thread";

    h.finishWork();  // the new scan's worker, then its result drawn
    (void)h.screen.facts();
    std::vector<std::function<void()>> jobs = std::move(h.backgroundJobs);
    for (auto& job : jobs) job();
    jobs.clear();
    EXPECT_TRUE(figures.expired());
}

// Opening the review list of a large result must not copy its locations in the click: the scan's worker did. A result changed since (here by a cleanup) is copied once, without what the cleanup deleted, and the
// old copy is freed off the interface thread.
TEST(HomeScreenController, TheReviewListTakesTheLocationsTheScanMadeAndAChangedResultCopiesItsOwnOnce) {
    ScreenHarness h(nullptr, true);
    h.show(fourLocations());
    auto made = h.screen.reviewLocations();
    ASSERT_TRUE(made);
    const auto opening = [](const CleanupReviewLocations& locations) {
        std::vector<std::string> paths;
        for (const JunkCandidate* each : locations.opening) paths.push_back(each->url.path);
        return paths;
    };
    EXPECT_EQ(opening(*made), (std::vector<std::string>{logs, cacheB, cacheA, inside})) << "largest first";
    EXPECT_EQ(h.screen.reviewLocations(), made) << "one copy for every opening";
    EXPECT_FALSE(h.controller->takeReviewCopies()) << "handed over once";

    CleanupOutcome outcome;
    outcome.entries.push_back({FileURL(cacheB), CleanupStatus::deleted, "Deleted.", 200});
    h.controller->applyCleanupOutcome(outcome);
    const std::weak_ptr<const CleanupReviewLocations> old = std::exchange(made, nullptr);
    const auto changed = h.screen.reviewLocations();
    ASSERT_TRUE(changed);
    EXPECT_EQ(opening(*changed), (std::vector<std::string>{logs, cacheA, inside}));
    EXPECT_EQ(h.screen.reviewLocations(), changed);
    EXPECT_FALSE(old.expired()) << "freed on the interface thread";
    std::vector<std::function<void()>> jobs = std::move(h.backgroundJobs);
    for (auto& job : jobs) job();
    jobs.clear();
    EXPECT_TRUE(old.expired());
}

// A cleanup run reports its progress once per location and its quit prompt holds every location of the run: the
// facts read the run where it lives instead of copying it at every report.
TEST(HomeScreenController, TheFactsReadTheCleanupRunInPlace) {
    ScreenHarness h;
    EXPECT_EQ(&h.screen.facts().run.get(), &h.run->state.get());
}

// Two cache folders on disk chosen in a finished scan's result and a third left out, with the chosen ones as the
// clean button hands them over: read in place in the scan's result.
struct ChosenCaches {
    explicit ChosenCaches(ControllerHarness& h) {
        const auto cache = [&](const std::string& name) {
            const std::string path = h.scratch.path() + "/home/Library/Caches/" + name;
            h.scratch.file("home/Library/Caches/" + name + "/data.bin", std::string(4096, 'x'));
            JunkCandidate made = candidate(path, 4096);
            made.identity = FileIdentity::read(made.url);
            made.cacheCleanup = true;
            made.owner = "App";
            made.evidence = "Cache folder";
            return made;
        };
        chosen = {cache("com.example.a"), cache("com.example.b")};
        kept = cache("com.example.kept");
        h.scanTo({chosen[0], kept, chosen[1]});
        for (const auto& each : (*h.controller->result)->candidates) {
            if (each.url.path != kept.url.path) inResult.push_back(&each);
        }
    }

    // The outcome deleted the chosen folders and nothing else.
    void expectOnlyTheChosenDeleted(const CleanupOutcome& outcome) const {
        std::set<std::string> deleted;
        for (const auto& entry : outcome.entries) {
            if (entry.status == CleanupStatus::deleted) deleted.insert(entry.url.path);
        }
        EXPECT_EQ(deleted, (std::set<std::string>{chosen[0].url.path, chosen[1].url.path}));
        EXPECT_EQ(outcome.entries.size(), 2u);
        EXPECT_FALSE(std::filesystem::exists(chosen[0].url.path));
        EXPECT_FALSE(std::filesystem::exists(chosen[1].url.path));
        EXPECT_TRUE(std::filesystem::exists(kept.url.path));
    }

    std::vector<JunkCandidate> chosen;
    JunkCandidate kept;
    std::vector<const JunkCandidate*> inResult;
};

// Runs what the engine's worker posts back until `done`.
void runPostedUntil(ControllerHarness& h, const std::function<bool()>& done) {
    for (int spins = 0; !done() && spins < 100000; ++spins) {
        if (h.executor.runPending() == 0) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// A click over tens of thousands of locations must answer within a frame: the run shows as started at once, the
// engine's worker copies the locations while the engine already holds the lock, and it deletes exactly what was
// chosen.
TEST(HomeScreenController, ACleanupStartsAtOnceHoldsTheLockFromTheClickAndDeletesWhatWasChosen) {
    ControllerHarness h;
    std::vector<std::function<void()>> jobs;
    HomeCleanupRun run(HomeCleanupRun::Services{
        .scan = *h.controller, .quit = *h.quit, .cleanup = *h.cleanup, .background = [&](std::function<void()> job) {
            jobs.push_back(std::move(job));
        }});
    telemetry_testing::TelemetryHarness telemetry;
    HomeScreenController screen(HomeScreenController::Services{
        .scan = *h.controller, .quit = *h.quit, .run = run, .cleanup = *h.cleanup, .telemetry = telemetry.telemetry});
    const ChosenCaches caches(h);
    std::vector<bool> drawnLater;  // per change of the screen's state: whether it is drawn on the next turn
    const Subscription watched =
        screen.state.observeChanges([&](const HomeScreenState&) { drawnLater.push_back(screen.followingResult()); });

    screen.startCleanupInPlace(caches.inResult, false);
    // Shown as cleaning, with its amount, and the lock is held from the click on, while the engine's worker still
    // copies and checks the locations: no other operation starts in between.
    ASSERT_NE(run.state->quitPhase.asCleaning(), nullptr);
    EXPECT_EQ(run.state->quitPhase.asCleaning()->finish.detail, sizeText(8192) + " selected for deletion.");
    EXPECT_TRUE(run.state->cleaning);
    EXPECT_TRUE(h.cleanup->busy.get());
    EXPECT_FALSE(h.cleanup->beginExternalOperation("Moving to “Archive SSD”…"));
    // A second click meanwhile starts nothing more.
    screen.startCleanupInPlace(caches.inResult, false);

    runPostedUntil(h, [&] { return run.state->cleanupOutcome != nullptr; });
    ASSERT_TRUE(run.state->cleanupOutcome);
    caches.expectOnlyTheChosenDeleted(*run.state->cleanupOutcome);
    EXPECT_FALSE(run.state->cleaning);
    // The finished cleanup is drawn in the engine's turn that ended the run: a turn later the cleaning card would
    // first show the emptied progress.
    ASSERT_FALSE(drawnLater.empty());
    EXPECT_FALSE(drawnLater.back());
}

// The engine outlives Home: a cleanup clicked just before Home goes still deletes exactly what was chosen, whether
// the engine's worker takes the lent locations before the scan controller is gone or after.
TEST(HomeScreenController, ACleanupClickedAsHomeGoesDeletesExactlyWhatWasChosen) {
    ControllerHarness h;
    telemetry_testing::TelemetryHarness telemetry;
    auto screen =
        std::make_unique<HomeScreenController>(HomeScreenController::Services{.scan = *h.controller,
                                                                              .quit = *h.quit,
                                                                              .run = *h.run,
                                                                              .cleanup = *h.cleanup,
                                                                              .telemetry = telemetry.telemetry});
    const ChosenCaches caches(h);

    screen->startCleanupInPlace(caches.inResult, false);
    ASSERT_TRUE(h.cleanup->busy.get());
    screen.reset();
    h.run.reset();
    h.quit.reset();
    h.controller.reset();

    runPostedUntil(h, [&] { return h.cleanup->lastOutcome.get().has_value(); });
    ASSERT_TRUE(h.cleanup->lastOutcome.get());
    caches.expectOnlyTheChosenDeleted(*h.cleanup->lastOutcome.get());
}

// Cancelled while its apps quit, a cleanup never reaches the engine: what it borrowed from the result is let go, and
// nothing is copied or deleted.
TEST(HomeScreenController, ACleanupCancelledWhileItsAppsQuitLetsGoOfWhatItBorrowed) {
    ScreenHarness h;
    h.running = {runningApp(10, "Alpha", "com.a")};
    h.show({waitingFor(candidate(cacheA, 100), {"com.a"}), candidate(cacheB, 200)});
    h.screen.select({cacheA}, true);
    h.screen.perform(HomeButton{"", HomeCommand::clean});
    ASSERT_TRUE(h.quit->preparingCleanup.get());
    ASSERT_TRUE(h.run->state->quitPrompt && h.run->state->quitPrompt->lentReady);
    const std::weak_ptr<HomeLentLocations> loan = h.run->state->quitPrompt->lentReady;

    h.screen.cancel();
    EXPECT_FALSE(h.quit->preparingCleanup.get());
    EXPECT_TRUE(loan.expired());
    h.clock.advance(HomeQuitController::quitCheckInterval);
    h.executor.runPending();
    EXPECT_FALSE(h.cleanup->busy.get());
    EXPECT_FALSE(h.cleanup->lastOutcome->has_value());
    EXPECT_EQ((*h.controller->result)->candidates.size(), 2u);
}

TEST(HomeScreenController, TellsWhetherTheReviewListShowsOnlyWhenThatChangesAndCarriesTheToolSummaries) {
    ScreenHarness h;
    int told = 0;
    const Subscription reviewing = h.screen.reviewing.observeChanges([&](bool) { ++told; });
    const struct {
        HomeMainArea area;
        bool reviewing;
        int told;
    } cases[] = {
        {HomeMainArea::hero, false, 0},    {HomeMainArea::reviewList, true, 1}, {HomeMainArea::reviewList, true, 1},
        {HomeMainArea::results, false, 2}, {HomeMainArea::finished, false, 2},
    };
    for (const auto& each : cases) {
        h.screen.setMainArea(each.area);
        EXPECT_EQ(h.screen.reviewing.get(), each.reviewing);
        EXPECT_EQ(told, each.told);
    }

    const HomeToolSummary large{4096, 3, "/home/ann"};
    EXPECT_TRUE(h.screen.setToolSummaries(large, std::nullopt));
    EXPECT_FALSE(h.screen.setToolSummaries(large, std::nullopt));  // the same: nothing to draw again
    EXPECT_EQ(h.screen.facts().largeFiles, large);
    EXPECT_EQ(h.screen.facts().duplicates, std::nullopt);
}

TEST(HomeScreenController, TheFactsSelectionFlagsFollowEveryChangeOfTheSelection) {
    ScreenHarness h;
    h.show(fourLocations());
    // Each time: the flags the facts carry are those a walk of the selection gives, and the presenter reads them.
    const auto expectFresh = [&](const char* when) {
        const HomeFacts facts = h.screen.facts();
        ASSERT_NE(facts.selectedFlags, nullptr) << when;
        const auto walked =
            HomeResultFigures::of(**h.controller->result).flags(**h.controller->result, h.state().selectedCleanup);
        EXPECT_EQ(*facts.selectedFlags, walked) << when;
        EXPECT_EQ(HomeCardsText(HomePresenter(facts)).selectedCount(),
                  std::count(walked.begin(), walked.end(), char{1}))
            << when;
    };
    expectFresh("the default selection, from the scan's worker");
    h.screen.select({cacheB}, false);
    expectFresh("a location deselected");
    h.screen.state.modify([](HomeScreenState& screen) { screen.selectedCleanup.insert(cacheB); });
    expectFresh("the state changed from outside the controller");
    h.screen.reviewSelection();
    expectFresh("the review list opened");
    h.screen.setChoosingFiles(false);
    expectFresh("back from the review list");
    h.screen.openReview(JunkCategory::applications);
    h.screen.tick(cacheA, false);
    h.screen.facts();  // drawn with the sheet open
    h.screen.reviewSelection();
    expectFresh("the review list opened over the category sheet's ticks");
    h.screen.setSelection({});
    expectFresh("everything deselected");

    // Facts that change their own copy of the selection work the flags out for it.
    HomeFacts own = h.screen.facts();
    own.screen->selectedCleanup = {logs};
    EXPECT_EQ(HomeCardsText(HomePresenter(own)).selectedCount(), 1);
}

TEST(HomeScreenController, TicksAdjustTheSelectionFlagsToWhatAWalkOfTheSelectionGives) {
    ScreenHarness h;
    // Two locations at one path, and one with nothing to clean that a tick may name but never flags.
    std::vector<JunkCandidate> locations = fourLocations();
    locations.push_back(candidate(cacheB, 20));
    locations.push_back(candidate("/home/ann/.cache/empty", 0));
    h.show(locations);
    h.screen.facts();  // the flags in place before the ticks
    const auto chosen = [](const std::vector<char>& flags, std::size_t count) {
        std::vector<char> all(count, 0);
        std::copy(flags.begin(), flags.end(), all.begin());
        return all;
    };
    const struct {
        std::set<std::string> paths;
        bool on;
    } ticks[] = {
        {{cacheA}, false},
        {{cacheB}, false},
        {{cacheB}, true},
        {{"/home/ann/.cache/empty", "/not/found"}, true},
        {{inside, logs, cacheA}, false},
        {{cacheA}, true},
        {{"/not/found"}, false},
    };
    for (const auto& tick : ticks) {
        h.screen.select(tick.paths, tick.on);
        const auto& result = **h.controller->result;
        const std::size_t count = result.candidates.size();
        const auto walked = HomeResultFigures::of(result).flags(result, h.state().selectedCleanup);
        const HomeFacts facts = h.screen.facts();
        ASSERT_NE(facts.selectedFlags, nullptr);
        EXPECT_EQ(chosen(*facts.selectedFlags, count), chosen(walked, count))
            << *tick.paths.begin() << (tick.on ? " in" : " out");
    }
}

TEST(HomeScreenController, TheCategorySheetStartsFromTheSelectionAndFoldsItsTicksBackOnce) {
    ScreenHarness h;
    h.show(fourLocations());
    h.screen.select({cacheB}, false);
    h.screen.openReview(JunkCategory::applications);
    EXPECT_EQ(h.state().category, JunkCategory::applications);
    EXPECT_EQ(h.state().selection.count(cacheB), 0u);
    EXPECT_EQ(h.state().selection.count(logs), 0u);  // another kind's

    h.screen.setQuery("cache");
    h.screen.tick(cacheB, true);
    h.screen.tick(cacheA, false);
    EXPECT_EQ(h.state().query, "cache");
    // The sheet's ticks reach the cleanup selection only when it closes.
    EXPECT_EQ(h.state().selectedCleanup.count(cacheA), 1u);
    const int before = h.publications;
    h.screen.categorySheetClosed();
    EXPECT_EQ(h.publications, before + 1);
    EXPECT_FALSE(h.state().category.has_value());
    EXPECT_EQ(h.state().selectedCleanup.count(cacheB), 1u);
    EXPECT_EQ(h.state().selectedCleanup.count(cacheA), 0u);
    EXPECT_EQ(h.state().selectedCleanup.count(logs), 1u);

    // Closed again, or committed after closing: the ticks of that opening are not folded in twice.
    h.screen.select({cacheA}, true);
    h.screen.categorySheetClosed();
    h.screen.commitCategorySelection();
    EXPECT_EQ(h.state().selectedCleanup.count(cacheA), 1u);

    h.screen.openReview(JunkCategory::applications);
    h.screen.tick(cacheA, false);
    h.screen.reviewSelection();
    EXPECT_TRUE(h.state().choosingFiles);
    EXPECT_FALSE(h.state().category.has_value());
    EXPECT_EQ(h.state().selectedCleanup.count(cacheA), 0u);
}

TEST(HomeScreenController, TheSelectionDoesNotChangeWhileWorkingOrWhenTheAppsChanged) {
    struct Case {
        const char* name;
        std::function<void(ScreenHarness&)> block;
    };
    const std::vector<Case> cases = {
        {"scanning", [](ScreenHarness& h) { h.controller->startScan(); }},
        {"apps changed", [](ScreenHarness& h) { h.quit->requireRescan("The running apps changed."); }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        ScreenHarness h;
        h.show(fourLocations());
        h.screen.openReview(JunkCategory::applications);
        // A scan sets the result aside as it starts, and the screen follows at once: what is blocked is from there.
        each.block(h);
        const HomeScreenState before = h.state();
        h.screen.select({cacheA}, false);
        h.screen.select({logs}, true);
        h.screen.tick(cacheA, false);
        h.screen.tick(logs, true);
        h.screen.recheckLocation(cacheA);
        EXPECT_EQ(h.state().selectedCleanup, before.selectedCleanup);
        EXPECT_EQ(h.state().selection, before.selection);
        EXPECT_FALSE(h.controller->recheckingID->has_value());
    }
}

TEST(HomeScreenController, ARecheckTakesTheLocationAndWhatLiesUnderItOutOfBothSelections) {
    ScreenHarness h;
    h.show(fourLocations());
    h.screen.openReview(JunkCategory::applications);
    ASSERT_EQ(h.state().selection.count(inside), 1u);

    h.screen.recheckLocation("/home/ann/not-found");
    EXPECT_FALSE(h.controller->recheckingID->has_value());

    h.screen.recheckLocation(cacheA);
    EXPECT_EQ(h.controller->recheckingID.get(), cacheA);
    for (const auto* selection : {&h.state().selectedCleanup, &h.state().selection}) {
        EXPECT_EQ(selection->count(cacheA), 0u);
        EXPECT_EQ(selection->count(inside), 0u);
        EXPECT_EQ(selection->count(cacheB), 1u);
    }
}

TEST(HomeScreenController, AScanFromTheScreenLeavesTheReviewAndTheSheet) {
    ScreenHarness h;
    h.show(fourLocations());
    h.screen.setChoosingFiles(true);
    h.screen.openReview(JunkCategory::applications);
    h.screen.scanOneKind(JunkCategory::browser);
    EXPECT_TRUE(h.controller->scanning.get());
    EXPECT_FALSE(h.state().choosingFiles);
    EXPECT_FALSE(h.state().category.has_value());

    // Refused while it runs: the screen stays as it is.
    h.screen.setChoosingFiles(true);
    h.screen.startScan();
    EXPECT_TRUE(h.state().choosingFiles);
    h.screen.cancel();
    EXPECT_TRUE(h.controller->cancellationRequested.get());
}

TEST(HomeScreenController, CancelEndsTheWaitForAppsWhenThereIsOneAndOtherwiseTheScan) {
    ScreenHarness h;
    JunkCandidate owned = candidate(cacheA, 100);
    owned.canReview = false;
    owned.appsToQuit = {"com.a"};
    owned.runningOwnerBundleIDs = {"com.a"};
    h.show({owned});
    h.running = {runningApp(10, "Alpha", "com.a")};
    // The menu's cancel and the review list's stop button both come here.
    for (const auto& stop :
         std::vector<std::function<void()>>{[&] { h.screen.cancel(); },
                                            [&] {
                                                h.screen.perform(HomeButton{"", HomeCommand::stopRecheck});
                                            }}) {
        h.screen.quitAndRescan({"com.a"});
        ASSERT_TRUE(h.quit->preparingCleanup.get());
        stop();
        EXPECT_FALSE(h.quit->preparingCleanup.get());
        EXPECT_EQ(h.quit->quitMessage->value(),
                  "Waiting cancelled. Apps that were asked to quit may still close. No files were removed.");
        h.clock.advance(HomeQuitController::quitCheckInterval);
        EXPECT_FALSE(h.controller->scanning.get());
    }
}

TEST(HomeScreenController, ButtonsOfTheScreenAreItsOwnAndTheRestAreLeftToTheView) {
    ScreenHarness h;
    h.show(fourLocations());
    EXPECT_TRUE(h.screen.perform(HomeButton{"", HomeCommand::toggleScanOptions}));
    EXPECT_TRUE(h.state().showingScanOptions);
    EXPECT_TRUE(h.screen.perform(HomeButton{.command = HomeCommand::toggleKind, .kind = JunkCategory::browser}));
    EXPECT_EQ(h.state().openKind, JunkCategory::browser);
    EXPECT_TRUE(h.screen.perform(HomeButton{"", HomeCommand::reviewDeveloperStorage}));
    EXPECT_EQ(h.state().category, JunkCategory::developer);
    for (const HomeCommand command : {HomeCommand::openCoverage, HomeCommand::navigate, HomeCommand::reveal,
                                      HomeCommand::saveScanReport, HomeCommand::showKindMenu}) {
        EXPECT_FALSE(h.screen.perform(HomeButton{"", command}));
    }
}

TEST(HomeScreenController, BringsAnAppForwardThroughThePoliteQuitItWasGiven) {
    ScreenHarness h;
    HomeQuitApp app;
    app.id = 42;
    EXPECT_TRUE(h.screen.activate(app));
    EXPECT_EQ(h.activated, std::vector<std::int32_t>{42});

    ScreenHarness none;
    HomeScreenController without(HomeScreenController::Services{.scan = *none.controller,
                                                                .quit = *none.quit,
                                                                .run = *none.run,
                                                                .cleanup = *none.cleanup,
                                                                .telemetry = none.telemetry.telemetry});
    EXPECT_FALSE(without.activate(app));
}

TEST(HomeScreenController, AScanReportIsOfTheResultAsAskedForAndSaysHowTheSavingWent) {
    ScreenHarness h;
    int asked = 0;
    std::optional<FileURL> place;
    const auto choose = [&] {
        ++asked;
        return place;
    };
    h.screen.saveScanReport(choose);  // no result yet
    EXPECT_EQ(asked, 0);
    h.show({candidate(cacheA, 4096)});

    // Cancelled: nothing written, nothing said.
    h.screen.saveScanReport(choose);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(h.state().reportMessage, std::nullopt);

    // Saved over a file the user agreed to replace, owner-only.
    place = FileURL(h.scratch.file("Sorvel scan report.json", "old"));
    h.screen.saveScanReport(choose);
    EXPECT_EQ(h.state().reportMessage, HomeReportText::reportMessage(std::nullopt));
    std::ifstream in(place->path);
    const auto document = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(document["totals"]["allocatedBytes"], 4096);
    EXPECT_EQ(std::filesystem::status(place->path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A folder that is not there: the message says why, and nothing is left behind.
    place = FileURL(h.scratch / "gone/report.json");
    h.screen.saveScanReport(choose);
    const std::string& message = *h.state().reportMessage;
    EXPECT_EQ(message.rfind("The report could not be saved: ", 0), 0u) << message;
    EXPECT_FALSE(std::filesystem::exists(h.scratch / "gone"));

    // While a scan runs no panel opens.
    h.controller->startScan();
    h.screen.saveScanReport(choose);
    EXPECT_EQ(asked, 3);
}

TEST(HomeScreenController, TheHelpersAnswerIsShownOnTheScreenWhileTheScreenLives) {
    QueuedExecutor helperThread;
    SorvelAdminHelper helper(admin_helper_testing::refusingEnvironment(), helperThread);
    {
        ScreenHarness h(&helper);
        h.screen.perform(HomeButton{"", HomeCommand::setUpAdminHelper});
        admin_helper_testing::runAnswers(helperThread);
        EXPECT_EQ(h.state().adminHelperMessage, adminHelperSetUpFailureText(std::string("Not authorized")));
        h.screen.setUpAdminHelper();  // answered after the screen is gone
    }
    admin_helper_testing::runAnswers(helperThread);
}

TEST(HomeScreenController, OpenSystemSettingsGoesToTheHelpersApprovalPageOrSaysItDidNotOpen) {
    QueuedExecutor helperThread;
    auto environment = admin_helper_testing::refusingEnvironment();
    int opened = 0;
    bool opens = true;
    environment.control.openApprovalSettings = [&] {
        ++opened;
        return opens;
    };
    SorvelAdminHelper helper(std::move(environment), helperThread);
    ScreenHarness h(&helper);
    EXPECT_TRUE(h.screen.perform(HomeButton{"", HomeCommand::openApprovalSettings}));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(h.state().adminHelperMessage, std::nullopt);

    using Status = SorvelAdminHelper::Status;
    helper.status = Status{Status::Kind::awaitingApproval, ""};
    opens = false;
    EXPECT_TRUE(h.screen.perform(HomeButton{"", HomeCommand::openApprovalSettings}));
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(h.state().adminHelperMessage, std::string(SorvelAdminHelper::approvalSettingsNotOpenedText));

    // Approved another way: the sentence about the page goes with the wait it was about.
    helper.status = Status{Status::Kind::on, ""};
    EXPECT_EQ(h.state().adminHelperMessage, std::nullopt);
}

}  // namespace screen_controller_tests
}  // namespace sorvel
