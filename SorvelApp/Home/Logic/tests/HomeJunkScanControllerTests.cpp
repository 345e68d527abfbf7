/*
 * Drives HomeJunkScanController through a harness whose workers, main-thread executor and clock
 * advance when a test says so, so every moment between two steps can be checked. Starting a scan
 * or a recheck queues a worker; the worker calls the replaceable scanner or rechecker, and what it
 * reports waits in the executor until a test runs it there. The harness's finishWork carries both
 * sides to the end, while runNext, runOne and runPending stop in between. The assertions read the
 * state the screen observes, such as result, message and terminal, and the cleanup engine that
 * shares its lock and its outcomes with the controller.
 */
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"

#include "platform/CancellationError.h"
#include "platform/SorvelError.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using home_testing::candidate;
using home_testing::ControllerHarness;
using home_testing::resultWith;
using home_testing::runningApp;

// Builds the kind of report a stopped or failed scan can fall back on. Whether anything is kept
// depends on the scanned set: with a category in it the candidates survive the stop, with an empty
// set they are dropped although the preview carries them.
JunkScanPreview previewWithCompleted(std::set<JunkCategory> scanned, std::vector<JunkCandidate> candidates) {
    auto completed = std::make_shared<JunkScanResult>(resultWith(std::move(candidates)));
    // Replaces whatever categories resultWith put there, so the caller alone decides whether this
    // preview has finished categories.
    completed->scannedCategories = std::move(scanned);
    JunkScanPreview preview;
    preview.completedResult = completed;
    preview.completedLocations = 3;
    preview.totalLocations = 9;
    return preview;
}

TEST(HomeScanRun, AScanClearsTheOldStateReportsOnTheMainThreadAndPublishesItsResult) {
    ControllerHarness harness;
    auto& controller = *harness.controller;
    // This earlier scan leaves a result to be cleared and also the first recorded request, which
    // is why the scan under test is found at index 1 below.
    harness.scanTo({candidate("/old", 10)});
    controller.message = "an old message";
    harness.quit->requireRescan("an old quit line");
    int recorded = 0;
    // Counting begins after the setup scan has finished, so the single count expected at the end
    // belongs to the second scan alone.
    const auto counting = controller.completedScans.observeChanges([&](std::uint64_t) { ++recorded; });
    harness.scanner = [](const JunkScanRequest&, const JunkScanCallbacks& reports, std::stop_token) {
        reports.reportProgress("Measuring caches…");
        reports.reportTiming(ScanTimingProgress::stageEvent(ScanStage::discovery));
        JunkScanPreview preview;
        preview.categoryBytes[JunkCategory::browser] = 40;
        reports.reportPreview(preview);
        return resultWith({candidate("/new", 40)});
    };

    // Only the synchronous part runs here: the old result, message and quit line go at once and
    // the first stage shows, although no worker has started measuring yet.
    controller.startScan();
    EXPECT_TRUE(controller.scanning.get());
    EXPECT_TRUE(controller.hasTask());
    EXPECT_FALSE(controller.result->has_value());
    EXPECT_FALSE(controller.message->has_value());
    EXPECT_FALSE(harness.quit->quitMessage->has_value());
    EXPECT_FALSE(harness.quit->needsRescan.get());
    EXPECT_EQ(controller.progress.get(), "Identifying installed applications…");
    EXPECT_EQ(controller.stageProgress->stage, ScanStage::applications);
    // Three steps is the count of a quick scan; a deep one shows four.
    EXPECT_EQ(controller.stageProgress->stepCount(), 3);
    EXPECT_EQ(controller.scanStartedAt(), harness.clock.uptime());

    // Runs the worker but not the main thread, so the scanner has returned while its reports and
    // its result are still queued in the executor.
    harness.workers.runNext();
    ASSERT_EQ(harness.requests.size(), 2u);
    // Started without a category, a scan asks for all six of them.
    EXPECT_EQ(harness.requests[1].categories.size(), 6u);
    EXPECT_FALSE(harness.requests[1].includeSystemLocations);
    // Reports wait for the main thread.
    EXPECT_EQ(controller.progress.get(), "Identifying installed applications…");
    // The queued reports arrive in the order they were made, followed by the finished result. The
    // preview is therefore gone again when the checks run: once the result stands, the preview is
    // cleared.
    harness.executor.runPending();

    EXPECT_EQ(controller.progress.get(), "Measuring caches…");
    EXPECT_EQ(controller.stageProgress->stage, ScanStage::discovery);
    ASSERT_TRUE(controller.result->has_value());
    EXPECT_EQ((*controller.result)->candidates.front().url.path, "/new");
    EXPECT_FALSE(controller.preview->has_value());
    EXPECT_FALSE(controller.scanning.get());
    EXPECT_FALSE(controller.hasTask());
    // The kind none means that the scan ended normally; cancelled and failed are the endings that
    // leave something to tell.
    EXPECT_EQ(controller.terminal->kind, HomeScanTerminalState::none);
    EXPECT_EQ(recorded, 1);
}

TEST(HomeScanRun, AScanIsRefusedWithoutAnyChangeWhileBusy) {
    ControllerHarness harness;
    auto& controller = *harness.controller;
    harness.scanTo({candidate("/kept", 10)});
    // Each accepted start gives the controller a new generation, so an unchanged one proves that a
    // refused start got nowhere, not even to clearing the old result.
    const Uuid generation = controller.generation();

    // While another operation holds the cleanup engine's lock no scan may start. The lock has to
    // be given back with the value received here, or the accepted start further down would be
    // refused too.
    const auto lock = harness.cleanup->beginExternalOperation("Moving");
    controller.startScan();
    EXPECT_EQ(controller.generation(), generation);
    harness.cleanup->endExternalOperation(*lock);

    controller.startScan();  // the first run's task is still there
    const Uuid running = controller.generation();
    controller.startScan(JunkCategory::browser);
    EXPECT_EQ(controller.generation(), running);
    // One waiting worker for two calls: the refused start queued nothing behind the running scan.
    EXPECT_EQ(harness.workers.pending(), 1u);
    harness.finishWork();
    EXPECT_FALSE(controller.scanning.get());
}

TEST(HomeScanRun, OneCategoryIsAlwaysQuickAndSkipsTheLeftoversStep) {
    bool leftoversAsked = false;
    // The step answers at once if it is asked, so a wrong call shows up as a set flag and not as a
    // scan that never ends.
    ControllerHarness harness([&](std::stop_token, std::function<void(std::exception_ptr)> done) {
        leftoversAsked = true;
        done(nullptr);
    });
    auto& controller = *harness.controller;
    // Deep mode is set on purpose: the category given to startScan must win over it, which the
    // stage progress and the single quick request then show.
    controller.scanMode = JunkScanMode::deep;
    controller.startScan(JunkCategory::browser);
    EXPECT_EQ(controller.scanningCategory.get(), JunkCategory::browser);
    EXPECT_FALSE(controller.stageProgress->deep);
    harness.finishWork();
    ASSERT_EQ(harness.requests.size(), 1u);
    EXPECT_EQ(harness.requests[0].categories, std::set<JunkCategory>{JunkCategory::browser});
    EXPECT_FALSE(leftoversAsked);
    EXPECT_TRUE(controller.result->has_value());
}

TEST(HomeScanRun, AFullScanRunsThePluggedInDeepScanElseTheQuickOne) {
    {
        // The harness plugs in no deep scan, so asking for deep mode falls back to the quick
        // scanner. The result's mode tells what really ran, not what was chosen.
        ControllerHarness harness;
        harness.controller->scanMode = JunkScanMode::deep;
        harness.controller->startScan();
        // No deep scan yet: four stages would promise what is not measured.
        EXPECT_FALSE(harness.controller->stageProgress->deep);
        harness.finishWork();
        EXPECT_EQ(harness.requests.size(), 1u);
        EXPECT_EQ((*harness.controller->result)->mode, JunkScanMode::quick);
    }
    ControllerHarness harness;
    std::optional<DeepScanRequest> deepRequest;
    HomeScanOperations operations;
    // A second controller with a deep scan plugged in, on the same test doubles.
    operations.inventory = [](const std::vector<FileURL>&, const std::vector<std::string>&, std::stop_token) {
        return ApplicationInventoryResult{};
    };
    operations.deepScan = [&](const DeepScanRequest& request, const JunkScanCallbacks&, std::stop_token) {
        deepRequest = request;
        JunkScanResult result = resultWith({});
        result.mode = JunkScanMode::deep;
        return result;
    };
    // Sharing the harness's workers lets its finishWork drive this second controller as well.
    operations.startWorker = [&](std::function<void(std::stop_token)> work) {
        return harness.workers.start(std::move(work));
    };
    // The controller is given the harness's executor, clock and cleanup engine, so it has to be
    // declared after the harness: locals are destroyed in reverse order, and this one must go
    // first.
    HomeJunkScanController deep(HomeJunkScanController::Services{harness.executor, harness.clock, *harness.cleanup,
                                                                 harness.skippedFolders, FileURL("/home/ann", true),
                                                                 std::move(operations)});
    deep.scanMode = JunkScanMode::deep;
    deep.additionalRoots = {FileURL("/models", true)};
    deep.startScan();
    // With a deep scan available the progress promises four steps, one more than the quick scan.
    EXPECT_EQ(deep.stageProgress->stepCount(), 4);
    harness.finishWork();
    // The request must carry the home folder the controller was built with and the extra root set
    // on it; a set optional also proves that the deep scan was the one called.
    ASSERT_TRUE(deepRequest.has_value());
    EXPECT_EQ(deepRequest->home.path, "/home/ann");
    EXPECT_TRUE(deepRequest->options.includeSharedLocations);
    ASSERT_EQ(deepRequest->options.additionalRoots.size(), 1u);
    EXPECT_EQ((*deep.result)->mode, JunkScanMode::deep);
}

TEST(HomeScanRun, CancellingKeepsTheFinishedCategoriesAndIgnoresLateStatusLines) {
    ControllerHarness harness;
    auto& controller = *harness.controller;
    // The user stops the scan while the scanner measures.
    harness.scanner = [&](const JunkScanRequest&, const JunkScanCallbacks& reports, std::stop_token stop) {
        // Cancelling from inside the scanner places the request exactly between the start of the
        // work and its next reports. The controller's message changes at once, while the reports
        // below only queue up.
        controller.cancel();
        reports.reportProgress("late status");
        reports.reportTiming(ScanTimingProgress::stageEvent(ScanStage::measuringJunk));
        // Status and timing lines that come after a cancel are dropped, but a preview with
        // finished categories is still taken. It is the only source of the result that is kept at
        // the end.
        reports.reportPreview(previewWithCompleted({JunkCategory::applications}, {candidate("/kept", 7)}));
        // The stop has been requested by now, so this throws and the empty result below is not
        // returned. The scan ends as cancelled and not as finished with nothing found.
        checkCancellation(stop);
        return resultWith({});
    };
    controller.startScan();
    harness.workers.runNext();
    EXPECT_TRUE(controller.cancellationRequested.get());
    EXPECT_EQ(controller.progress.get(), "Waiting for macOS file access…");
    const std::string requested = controller.message->value();
    EXPECT_EQ(requested,
              "Cancellation requested. Waiting for macOS file access to return before another scan can start. No "
              "files were changed.");
    // Puts in a text of the test's own, so that a second cancel writing its message again would be
    // noticed.
    controller.message = "changed meanwhile";
    controller.cancel();  // a second request changes nothing
    EXPECT_EQ(controller.message->value(), "changed meanwhile");

    // Delivers the late reports and then the worker's end. The stage must not move to measuring,
    // and the waiting text must outlast the late status line.
    harness.executor.runPending();
    EXPECT_EQ(controller.progress.get(), "Waiting for macOS file access…");
    EXPECT_NE(controller.stageProgress->stage, ScanStage::measuringJunk);
    ASSERT_TRUE(controller.result->has_value());
    EXPECT_EQ((*controller.result)->candidates.front().url.path, "/kept");
    EXPECT_EQ(controller.terminal.get(), HomeJunkScanController::TerminalState::cancelled());
    EXPECT_EQ(controller.message->value(),
              "Scan stopped. Completed categories are retained; the requested scan did not finish. No files were "
              "changed.");
    EXPECT_FALSE(controller.scanning.get());
    EXPECT_FALSE(controller.cancellationRequested.get());
    EXPECT_FALSE(controller.hasTask());
}

// The scan's workers start once the window has drawn the scan's start: a cancel before then still ends the scan as
// cancelled, and a controller gone by then starts nothing.
TEST(HomeScanRun, ACancelBeforeTheWorkersStartEndsTheScanAsCancelled) {
    ControllerHarness harness;
    // Holds back the work that waits for a drawn frame, which opens the gap between startScan and
    // the start of its workers.
    harness.executor.holdsFrames = true;
    auto& controller = *harness.controller;
    bool measured = false;
    harness.scanner = [&](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token stop) {
        measured = true;
        checkCancellation(stop);
        return resultWith({candidate("/found", 7)});
    };
    controller.startScan();
    EXPECT_TRUE(controller.scanning.get());
    EXPECT_EQ(harness.workers.pending(), 0u);
    // There is no worker yet that could notice the stop, so the request has to be remembered until
    // one exists.
    controller.cancel();
    harness.executor.drawFrame();
    // The worker starts even though the scan is already cancelled, because it is the worker's end
    // that closes the scan. Without it the controller would stay scanning and refuse every later
    // start.
    ASSERT_EQ(harness.workers.pending(), 1u);
    harness.finishWork();
    // The stop is noticed before the junk scanner is called, so nothing is measured for a scan the
    // user has given up.
    EXPECT_FALSE(measured);
    EXPECT_EQ(controller.terminal.get(), HomeJunkScanController::TerminalState::cancelled());
    EXPECT_EQ(controller.message->value(),
              "Scan stopped. Completed categories are retained; the requested scan did not finish. No files were "
              "changed.");
    EXPECT_FALSE(controller.scanning.get());
    EXPECT_FALSE(controller.hasTask());

    // The second half destroys the controller while its start still waits for the frame. When the
    // frame is drawn the waiting callback runs without its controller and must leave the workers
    // alone.
    controller.startScan();
    harness.run.reset();
    harness.quit.reset();
    harness.controller.reset();
    harness.executor.drawFrame();
    EXPECT_EQ(harness.workers.pending(), 0u);
}

// The system's scan over a home without the Logs folder it looks for by its macOS name: stopped once a category
// finished, the kept categories say no more about what could not be checked than the finished scan does.
TEST(HomeScanRun, AStoppedScanCountsNoAbsentPlaceAsUnavailable) {
    ControllerHarness harness;
    auto& controller = *harness.controller;
    harness.scratch.file("home/Library/Caches/com.example.app/cache.db", std::string(9000, 'c'));
    harness.scratch.file("home/Library/Application Support/Firefox/Profiles/p/cache2/entries/e",
                         std::string(5000, 'f'));
    // Counts through HomePresenter, as the number comes from the result's coverage and not from a
    // field of the controller. Without a result the facts stay at their defaults, so the final
    // check first asserts that a result was kept.
    const auto limited = [&] {
        HomeFacts facts;
        if (controller.result->has_value()) facts.result = **controller.result;
        return HomePresenter(facts).limitedCoverageCount();
    };
    // This test measures real files in the harness's scratch home with the system's scan. The
    // complete run comes first and sets the measure: it reports no limited place, so the stopped
    // run may not report one either.
    harness.scanner = HomeScanOperations::system().junkScan;
    controller.startScan();
    harness.finishWork();
    ASSERT_EQ(controller.terminal->kind, HomeScanTerminalState::none);
    ASSERT_EQ(limited(), 0);

    bool stopped = false;
    harness.scanner = [&](const JunkScanRequest& request, const JunkScanCallbacks& reports, std::stop_token stop) {
        // A copy of the callbacks with only the preview replaced. The inner lambda captures the
        // original reports by value and forwards to them, so it does not call itself.
        JunkScanCallbacks stopping = reports;
        stopping.preview = [&, reports](const JunkScanPreview& preview) {
            // Forwarding comes before cancelling: the preview with the finished category has to be
            // on its way to the controller before the stop, as it is what the stopped scan keeps.
            reports.reportPreview(preview);
            // Waits for the first preview in which a category is complete, since stopping earlier
            // would leave nothing to keep. The flag makes it cancel once, and the assertion below
            // uses it to prove that the stop took place during the scan.
            if (preview.completedResult && !preview.completedResult->scannedCategories.empty() && !stopped) {
                stopped = true;
                controller.cancel();
            }
        };
        return HomeScanOperations::system().junkScan(request, stopping, stop);
    };
    controller.startScan();
    harness.finishWork();
    ASSERT_TRUE(stopped);
    ASSERT_EQ(controller.terminal->kind, HomeScanTerminalState::cancelled);
    ASSERT_TRUE(controller.result->has_value());
    EXPECT_EQ(limited(), 0);
}

TEST(HomeScanRun, AFailureIsReportedAndAPreviewWithoutFinishedCategoriesKeepsNothing) {
    ControllerHarness harness;
    auto& controller = *harness.controller;
    // The return type is spelled out because the body only throws; without a return statement it
    // would be deduced as void and would not fit the scanner.
    harness.scanner = [](const JunkScanRequest&, const JunkScanCallbacks& reports, std::stop_token) -> JunkScanResult {
        // The preview holds a candidate but no finished category. A partly measured category must
        // not be offered for cleaning, so after the failure there is no result at all.
        reports.reportPreview(previewWithCompleted({}, {candidate("/partial", 7)}));
        throw SorvelError("The disk went away.");
    };
    controller.startScan();
    harness.finishWork();
    EXPECT_FALSE(controller.result->has_value());
    EXPECT_EQ(controller.terminal.get(), HomeJunkScanController::TerminalState::failed("The disk went away."));
    EXPECT_EQ(controller.message->value(), "Scan stopped: The disk went away.");
    EXPECT_FALSE(controller.scanning.get());
}

TEST(HomeScanRun, ReportsOfAnOlderScanChangeNothing) {
    ControllerHarness harness;
    auto& controller = *harness.controller;
    // Keeps the first scan's callbacks beyond its end, to call them later as a slow worker might.
    JunkScanCallbacks first;
    harness.scanner = [&](const JunkScanRequest&, const JunkScanCallbacks& reports, std::stop_token) {
        first = reports;
        return resultWith({});
    };
    controller.startScan();
    harness.finishWork();
    harness.scanner = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) { return resultWith({}); };
    controller.startScan();

    // These calls come while the second scan is running, so a controller that checked only whether
    // some scan is active would accept them. They have to be recognised as belonging to an earlier
    // run.
    first.reportProgress("from the first scan");
    first.reportTiming(ScanTimingProgress::stageEvent(ScanStage::measuringJunk));
    first.reportPreview(JunkScanPreview{});
    // Only the main thread runs here; the second scan's own worker is still queued. Anything other
    // than the start state in the checks below could therefore come only from the old callbacks.
    harness.executor.runPending();
    EXPECT_EQ(controller.progress.get(), "Identifying installed applications…");
    EXPECT_EQ(controller.stageProgress->stage, ScanStage::applications);
    EXPECT_FALSE(controller.preview->has_value());
    harness.finishWork();
}

TEST(HomeScanRun, TheLeftoversStepRunsAfterTheScanAndItsFailureKeepsTheCompletedResult) {
    for (const bool fails : {false, true}) {
        std::function<void(std::exception_ptr)> finishLeftovers;
        // The step stores its completion function and does not call it, which holds the scan
        // between the end of measuring and the end of the leftovers check.
        ControllerHarness harness(
            [&](std::stop_token, std::function<void(std::exception_ptr)> done) { finishLeftovers = done; });
        auto& controller = *harness.controller;
        harness.scanner = [](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
            return resultWith({candidate("/found", 5)});
        };
        controller.startScan();
        harness.finishWork();
        ASSERT_TRUE(finishLeftovers);
        // Measuring is done, yet the scan still counts as running and its result is held back
        // until the leftovers step has answered.
        EXPECT_TRUE(controller.checkingLeftovers.get());
        EXPECT_TRUE(controller.scanning.get());
        EXPECT_FALSE(controller.result->has_value());

        // A null exception pointer stands for success. With an exception the result is published
        // all the same and the scan counts as finished; the failure only adds a message, since the
        // measurement itself is complete.
        finishLeftovers(fails ? std::make_exception_ptr(SorvelError("Library could not be read.")) : nullptr);
        ASSERT_TRUE(controller.result->has_value()) << fails;
        EXPECT_FALSE(controller.checkingLeftovers.get());
        EXPECT_FALSE(controller.scanning.get());
        EXPECT_EQ(controller.terminal->kind, HomeScanTerminalState::none);
        if (fails) {
            EXPECT_EQ(controller.message->value(),
                      "The scan finished, but leftovers from removed apps could not be checked: Library could not "
                      "be read.");
        } else {
            EXPECT_FALSE(controller.message->has_value());
        }
    }
}

TEST(HomeScanRun, CancelScanStopsTheLeftoversStepAndFreesTheScreenForANewScan) {
    // Answers as the leftovers controller does: once the scan's stop reaches it, with a cancellation.
    std::optional<std::stop_callback<std::function<void()>>> onStop;
    int asked = 0;
    // Filled in after the harness exists, because the lambda below has to be passed to the
    // harness's constructor. The step is not asked before startScan, when the pointer is set.
    MainThreadExecutor* executor = nullptr;
    ControllerHarness harness([&](std::stop_token stop, std::function<void(std::exception_ptr)> done) {
        ++asked;
        // The stop callback runs inside the call that requests the stop, here controller.cancel().
        // It posts its answer to the main thread and does not finish the scan from within cancel,
        // so the cancellation can still be seen as requested before it completes.
        onStop.emplace(stop, std::function<void()>([executor, done] {
                           executor->post([done] { done(std::make_exception_ptr(CancellationError())); });
                       }));
    });
    executor = &harness.executor;
    auto& controller = *harness.controller;
    controller.startScan();
    harness.finishWork();
    ASSERT_TRUE(controller.checkingLeftovers.get());

    controller.cancel();
    EXPECT_TRUE(controller.cancellationRequested.get());
    harness.finishWork();
    EXPECT_FALSE(controller.scanning.get());
    EXPECT_FALSE(controller.checkingLeftovers.get());
    EXPECT_FALSE(controller.cancellationRequested.get());
    EXPECT_EQ(controller.terminal->kind, HomeScanTerminalState::cancelled);

    // Drops the callback tied to the first scan's stop before the second scan registers its own.
    onStop.reset();
    controller.startScan();
    EXPECT_TRUE(controller.scanning.get());
    harness.finishWork();
    // The second scan reached the leftovers step again, so the cancelled one left nothing behind
    // that blocks a new start or skips the step.
    EXPECT_EQ(asked, 2);
}

TEST(HomeScanRun, MeasuringReportsFeedTheEstimateAndStageChangesResetIt) {
    ControllerHarness harness;
    auto& controller = *harness.controller;
    harness.scanner = [&](const JunkScanRequest&, const JunkScanCallbacks& reports, std::stop_token) {
        reports.reportTiming(ScanTimingProgress::stageEvent(ScanStage::measuringJunk));
        reports.reportTiming(ScanTimingProgress::measuring(0, 10, 0));
        // Going from 0 to 2 completed while the last value goes from 0 to 1 gives one sample of 1
        // / 2 = 0.5 for each completed location. The report before it is only the starting point
        // and yields no sample.
        reports.reportTiming(ScanTimingProgress::measuring(2, 10, 1));
        reports.reportTiming(ScanTimingProgress::files(40));
        return resultWith({});
    };
    controller.startScan();
    harness.workers.runNext();
    // Steps the main thread one task at a time, so the estimate is checked once the second
    // measuring report has arrived, and the number of files after one further task.
    for (int i = 0; i < 4; ++i) harness.executor.runOne();
    EXPECT_EQ(controller.timeEstimate->completed, 2);
    EXPECT_EQ(controller.timeEstimate->samples, std::vector<double>{0.5});
    harness.executor.runOne();
    EXPECT_EQ(controller.stageProgress->filesChecked, 40);
    harness.executor.runPending();
}

TEST(HomeScanRun, ClearingKeepsAResultWithCandidates) {
    ControllerHarness harness;
    auto& controller = *harness.controller;
    harness.scanTo({candidate("/a", 3)});
    // Even a result that needs a new scan is kept as long as it has candidates; only an empty one
    // is cleared, together with its message.
    harness.quit->needsRescan = true;
    controller.clearResultIfEmpty();
    EXPECT_TRUE(controller.result->has_value());
    harness.scanTo({});
    controller.message = "done";
    controller.clearResultIfEmpty();
    EXPECT_FALSE(controller.result->has_value());
    EXPECT_FALSE(controller.message->has_value());
}

// A Full scan's result: what it found that may only be inspected, and what it measured.
JunkScanResult inspectedResult(std::vector<std::string> inspectionOnly, std::vector<std::string> measured) {
    std::vector<JunkCandidate> found;
    for (auto& path : inspectionOnly) {
        JunkCandidate made = candidate(std::move(path), 10);
        // Storage details together with canReview set to false make the candidate one that can be
        // looked at but not chosen for cleaning.
        made.details = StorageDetails{};
        made.canReview = false;
        found.push_back(std::move(made));
    }
    JunkScanResult result = resultWith(std::move(found));
    result.mode = JunkScanMode::deep;
    // Fifty measured folders that lie neither above nor below the storage places in the tests.
    // They may not change which places stay inspection-only, and the places that matter have to be
    // found among them.
    for (int i = 0; i < 50; ++i)
        result.coverage.emplace_back(FileURL("/home/ann/Caches/c" + std::to_string(i), true), CoverageState::measured,
                                     "");
    for (auto& path : measured)
        result.coverage.emplace_back(FileURL(std::move(path), true), CoverageState::measured, "");
    return result;
}

TEST(HomeScanRun, TheEngineKeepsAPlaceInspectionOnlyUntilAFullScanMeasuresItWhateverItLearnedDuringTheScan) {
    ControllerHarness harness;
    auto& controller = *harness.controller;
    // The optional step runs after the scan has started and before its worker does, so it can
    // change what the engine knows during the scan. The scanner captures the result by value
    // because it stays in the harness after this helper returns.
    const auto scanTo = [&](JunkScanResult result, const std::function<void()>& meanwhile = {}) {
        harness.scanner = [result](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
            return result;
        };
        controller.startScan();
        if (meanwhile) meanwhile();
        harness.finishWork();
    };
    using Roots = std::set<std::string>;
    scanTo(inspectedResult({"/home/ann/Storage/a", "/home/ann/Storage/b"}, {}));
    EXPECT_EQ(harness.cleanup->inspectedStorageRoots(), (Roots{"/home/ann/Storage/a", "/home/ann/Storage/b"}));
    // Measured at a place, it is no longer inspection-only; measured only below it, it stays so.
    scanTo(inspectedResult({}, {"/home/ann/Storage/a", "/home/ann/Storage/b/deeper"}));
    EXPECT_EQ(harness.cleanup->inspectedStorageRoots(), (Roots{"/home/ann/Storage/b"}));
    // Measuring a folder covers everything beneath it: /home/ann lies above /home/ann/Storage/b,
    // so the last remaining root goes as well.
    scanTo(inspectedResult({}, {"/home/ann"}));  // above it
    EXPECT_TRUE(harness.cleanup->inspectedStorageRoots().empty());
    // A place the engine learned of while the scan ran, which the scan measured.
    scanTo(inspectedResult({}, {"/data/models"}), [&] {
        // The root did not exist when the scan started. It is removed only if the scan's coverage
        // is compared with the roots the engine holds at the end, and /data/models covers
        // /data/models/m.
        harness.cleanup->recordInspectedStorage(InspectedStorageScan{true, {}, {FileURL("/data/models/m", true)}});
    });
    EXPECT_TRUE(harness.cleanup->inspectedStorageRoots().empty());
}

// Recheck, stop and cleanup outcome

struct RecheckFixture : ControllerHarness {
    RecheckFixture() {
        JunkCandidate inner = candidate("/a/b/c", 50);
        // Without a recheck target this location cannot be rechecked on its own, only as part of
        // /a/b.
        inner.recheckTarget.reset();
        harness_result = resultWith({candidate("/a/b", 100), inner, candidate("/x", 30)});
        harness_result.measuredBytes = 180;
        scanner = [this](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) { return harness_result; };
        controller->startScan();
        finishWork();
    }
    JunkScanResult harness_result;
};

TEST(HomeRecheck, MeasuresOneLocationUnderTheLockAndMergesIt) {
    RecheckFixture harness;
    auto& controller = *harness.controller;
    // The candidate passed in is a new one with 0 bytes: the controller finds the location by its
    // path, and the figures come from its own result.
    controller.recheck(candidate("/a/b", 0));
    EXPECT_TRUE(harness.cleanup->busy.get());
    EXPECT_EQ(harness.cleanup->externalLabel.get(), "Rechecking b…");
    EXPECT_EQ(controller.recheckingID.get(), "/a/b");
    EXPECT_EQ(controller.message->value(),
              "Rechecking this location. Other scan results are retained. No files are changed.");
    // The old entry stays visible during the recheck but carries a block reason, so it cannot be
    // cleaned on the strength of a measurement that is about to be replaced.
    const auto& during = (*controller.result)->candidates;
    EXPECT_EQ(during[0].blockReason, "Recheck in progress. Review the new result before cleaning.");
    EXPECT_FALSE(during[1].blockReason.has_value());  // /a/b/c: only the exact path

    // Can still be set here, since the recheck's worker is queued and has not called the rechecker
    // yet.
    harness.rechecker = [](const JunkCandidate&, std::stop_token) {
        JunkScanResult fresh = resultWith({candidate("/a/b/fresh", 40)});
        fresh.coverage.push_back(ScanCoverage(FileURL("/a/b", true), CoverageState::measured, ""));
        return fresh;
    };
    harness.finishWork();
    const auto& after = (*controller.result)->candidates;
    // The fresh result replaces the location and everything below it, so /a/b and /a/b/c both
    // leave and /a/b/fresh takes their place before /x.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].url.path, "/a/b/fresh");
    EXPECT_EQ(after[1].url.path, "/x");
    // The two entries that left had 100 + 50 = 150 bytes and the fresh one has 40, so the total
    // goes from 180 to 70.
    EXPECT_EQ((*controller.result)->measuredBytes, 180 - 150 + 40);
    EXPECT_EQ((*controller.result)->coverage.size(), 1u);
    EXPECT_EQ(controller.message->value(),
              "Location rechecked. Review and select its fresh result before cleaning. Other results are retained.");
    EXPECT_FALSE(harness.cleanup->busy.get());
    EXPECT_FALSE(controller.recheckingID->has_value());
    EXPECT_FALSE(controller.hasTask());
}

TEST(HomeRecheck, AnEmptyRecheckRemovesTheLocationAndMeasuredBytesStayAtOrAboveZero) {
    RecheckFixture harness;
    auto& controller = *harness.controller;
    JunkScanResult shrunk = **controller.result;
    // Sets the total below what the recheck will take away: 120 - 150 would be -30, so the total
    // has to stop at 0.
    shrunk.measuredBytes = 120;
    controller.result = shrunk;
    controller.recheck(candidate("/a/b", 0));
    harness.finishWork();
    EXPECT_EQ((*controller.result)->measuredBytes, 0);
    EXPECT_EQ(controller.message->value(),
              "This location no longer contains measured files. Other results are retained.");
}

TEST(HomeRecheck, IsRefusedSilently) {
    RecheckFixture harness;
    auto& controller = *harness.controller;
    // A text of the test's own: a refusal that wrote a message would replace it.
    controller.message = "unchanged";
    // The fixture removed the target from the result's own entry, so that entry decides and not
    // the candidate passed in. The calls below meet one obstacle each: a path not in the result, a
    // result that needs a new scan, and a lock held by another operation.
    controller.recheck(candidate("/a/b/c", 0));  // no recheck target
    controller.recheck(candidate("/nowhere", 0));
    harness.quit->needsRescan = true;
    controller.recheck(candidate("/a/b", 0));
    harness.quit->needsRescan = false;
    const auto other = harness.cleanup->beginExternalOperation("Moving");
    controller.recheck(candidate("/a/b", 0));
    harness.cleanup->endExternalOperation(*other);
    EXPECT_EQ(controller.message->value(), "unchanged");
    EXPECT_FALSE(controller.hasTask());
    EXPECT_EQ(harness.workers.pending(), 0u);
}

TEST(HomeRecheck, AStoppedOrFailedRecheckLeavesTheLocationUnavailableAndGivesTheLockBack) {
    for (const bool stopped : {true, false}) {
        RecheckFixture harness;
        auto& controller = *harness.controller;
        harness.rechecker = [](const JunkCandidate&, std::stop_token stop) -> JunkScanResult {
            // Covers both cases of the loop: with a stop requested this throws the cancellation,
            // otherwise the next line throws the failure.
            checkCancellation(stop);
            throw SorvelError("The folder moved.");
        };
        controller.recheck(candidate("/a/b", 0));
        if (stopped) {
            controller.cancel();
            EXPECT_EQ(controller.message->value(),
                      "Stopping this recheck. Waiting for the current file access to return.");
        }
        harness.finishWork();
        EXPECT_EQ(controller.message->value(),
                  stopped ? "Recheck stopped. This location stays unavailable until checked again. Other results are "
                            "retained."
                          : "This location could not be rechecked: The folder moved.. Other results are retained.");
        // The reason set at the start of the recheck stays. Neither ending brought a new
        // measurement, so releasing the entry would offer the old figures for cleaning.
        EXPECT_EQ((*controller.result)->candidates[0].blockReason,
                  "Recheck in progress. Review the new result before cleaning.");
        // The lock has to come back on the failing paths too, or no later scan or recheck could
        // start.
        EXPECT_FALSE(harness.cleanup->busy.get());
        EXPECT_FALSE(controller.hasTask());
    }
}

// Locations lent to a cleanup's worker are what the result held when they were lent, whenever the worker takes them:
// before the result changes, after it changed in place (a recheck invalidates its location), after the recheck
// merged a fresh measurement (also of locations lent while it ran), after a new scan replaced the result, after a
// cleanup's outcome dropped or invalidated them, after a stopped scan kept its finished categories, after the result
// was cleared, or once the controller is gone (the engine outlives it, and its worker may take them last).
TEST(HomeLentLocations, TheWorkerGetsWhatWasChosenWhateverTheResultBecameMeanwhile) {
    enum class Before {
        nothing,
        recheckStarted,
        recheckMerged,
        lentWhileRecheckingThenMerged,
        newScan,
        outcomeApplied,
        stoppedScanKept,
        cleared,
        controllerGone,
    };
    for (const Before before :
         {Before::nothing, Before::recheckStarted, Before::recheckMerged, Before::lentWhileRecheckingThenMerged,
          Before::newScan, Before::outcomeApplied, Before::stoppedScanKept, Before::cleared, Before::controllerGone}) {
        SCOPED_TRACE(static_cast<int>(before));
        RecheckFixture harness;
        auto& controller = *harness.controller;
        harness.rechecker = [](const JunkCandidate&, std::stop_token) {
            return resultWith({candidate("/a/b/fresh", 40)});
        };
        // This case has to start its recheck before lending. The chosen location then already
        // carries its block reason, and the loan must hand it over with that reason.
        if (before == Before::lentWhileRecheckingThenMerged) controller.recheck(candidate("/a/b", 0));
        const auto& candidates = (*controller.result)->candidates;
        ASSERT_EQ(candidates[0].url.path, "/a/b");
        ASSERT_EQ(candidates[2].url.path, "/x");
        // Copies taken before anything changes serve as the expected values. The reference above
        // them looks into the result, which most of the cases below alter or replace.
        const std::vector<JunkCandidate> chosen = {candidates[0], candidates[2]};
        // Lends by pointer into the result, picking the first and third entries and leaving out
        // /a/b/c between them, so the loan has to keep exactly this choice and its order.
        const auto loan = controller.lend({&candidates[0], &candidates[2]});
        switch (before) {
        case Before::nothing: break;
        case Before::recheckStarted: controller.recheck(candidate("/a/b", 0)); break;
        case Before::recheckMerged:
            controller.recheck(candidate("/a/b", 0));
            harness.finishWork();
            break;
        case Before::lentWhileRecheckingThenMerged: harness.finishWork(); break;
        case Before::newScan: harness.scanTo({candidate("/elsewhere", 7)}); break;
        case Before::outcomeApplied: {
            // One deleted, the other touched: the result drops the first and invalidates the second.
            CleanupOutcome outcome;
            outcome.entries = {{FileURL("/a/b"), CleanupStatus::deleted, ""},
                               {FileURL("/x"), CleanupStatus::failed, ""}};
            controller.applyCleanupOutcome(outcome);
            // Deleting /a/b also removes /a/b/c below it, which leaves only /x. That one failed,
            // so it stays with a block reason.
            ASSERT_EQ((*controller.result)->candidates.size(), 1u);
            ASSERT_TRUE((*controller.result)->candidates[0].blockReason.has_value());
            break;
        }
        case Before::stoppedScanKept:
            harness.scanner = [&](const JunkScanRequest&, const JunkScanCallbacks& reports, std::stop_token stop) {
                controller.cancel();
                reports.reportPreview(previewWithCompleted({JunkCategory::applications}, {candidate("/kept", 7)}));
                checkCancellation(stop);
                return resultWith({});
            };
            controller.startScan();
            harness.finishWork();
            ASSERT_EQ((*controller.result)->candidates.front().url.path, "/kept");
            break;
        case Before::cleared:
            controller.clearResult();
            ASSERT_FALSE(controller.result->has_value());
            break;
        case Before::controllerGone:
            // The loan is the only thing of the controller's still held after these lines, so what
            // it hands over may not depend on the controller being alive.
            harness.run.reset();
            harness.quit.reset();
            harness.controller.reset();
            break;
        }

        // The worker's side of the loan. Path, bytes and block reason must equal the copies, so
        // changes made in the meantime, such as a new block reason, may not show through.
        const std::vector<JunkCandidate> taken = loan->take();
        ASSERT_EQ(taken.size(), chosen.size());
        for (std::size_t index = 0; index < chosen.size(); ++index) {
            EXPECT_EQ(taken[index].url.path, chosen[index].url.path);
            EXPECT_EQ(taken[index].bytes, chosen[index].bytes);
            EXPECT_EQ(taken[index].blockReason, chosen[index].blockReason);
        }
        EXPECT_TRUE(loan->take().empty());  // handed over once
    }
}

TEST(HomeCleanupOutcome, DeletedLocationsLeaveAndTouchedOnesBecomeUnavailable) {
    ControllerHarness harness;
    auto& controller = *harness.controller;
    // The entries cover each relation to the deleted /x/Caches/app: a folder above it, one below
    // it, unrelated ones, and a path that differs only in letter case.
    JunkScanResult found = resultWith({candidate("/x/Caches", 10), candidate("/x/Caches/app/sub", 20),
                                       candidate("/y", 30), candidate("/z", 40), candidate("/X/caches/app", 5)});
    found.measuredBytes = 100;
    harness.scanner = [found](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) { return found; };
    controller.startScan();
    harness.finishWork();
    int published = 0;
    const auto counting = controller.result.observeChanges([&](const auto&) { ++published; });

    CleanupOutcome outcome;
    outcome.entries = {{FileURL("/x/Caches/app"), CleanupStatus::deleted, ""},
                       {FileURL("/y"), CleanupStatus::failed, ""},
                       {FileURL("/z"), CleanupStatus::cancelled, ""}};
    controller.applyCleanupOutcome(outcome);
    const auto& left = (*controller.result)->candidates;
    ASSERT_EQ(left.size(), 4u);
    EXPECT_EQ(left[0].url.path, "/x/Caches");
    // The folder above the deleted one still exists, but its measured size includes what is gone,
    // so it is blocked until it is measured again.
    EXPECT_TRUE(left[0].blockReason.has_value());
    EXPECT_EQ(left[1].url.path, "/y");
    // A failed deletion may have removed part of the folder, so its old figures no longer count
    // either.
    EXPECT_TRUE(left[1].blockReason.has_value());
    EXPECT_FALSE(left[2].blockReason.has_value());  // cancelled touches nothing
    // Paths compare with their letter case, as the file system does.
    EXPECT_FALSE(left[3].blockReason.has_value());
    // Only /x/Caches/app/sub leaves the list, so its 20 bytes come off the total of 100. Blocked
    // entries keep their share.
    EXPECT_EQ((*controller.result)->measuredBytes, 80);

    CleanupOutcome cancelledOnly;
    cancelledOnly.entries = {{FileURL("/z"), CleanupStatus::cancelled, ""}};
    controller.applyCleanupOutcome(cancelledOnly);
    EXPECT_EQ(published, 2);
    EXPECT_EQ((*controller.result)->candidates.size(), 4u);
}

// The engine's worker works out a finishing run's verdicts over the result; they hold only while that result stands,
// so a result that changed in between gets its own.
TEST(HomeCleanupOutcome, VerdictsWorkedOutOnTheWorkerHoldOnlyForTheResultTheyRead) {
    for (const bool changedBetween : {false, true}) {
        SCOPED_TRACE(changedBetween);
        ControllerHarness harness;
        auto& controller = *harness.controller;
        harness.scanTo({candidate("/a", 20), candidate("/b", 10)});
        ASSERT_TRUE(harness.cleanup->prepareAnnouncement);
        // The announcement is prepared in three steps: this one takes hold of the result as it
        // stands, the function it returns works out the verdicts, and that one returns the step
        // that hands them to the controller before the outcome is applied.
        const CleanupEngine::OutcomeWork work = harness.cleanup->prepareAnnouncement();
        ASSERT_TRUE(work);
        CleanupOutcome outcome;
        outcome.entries = {{FileURL("/a"), CleanupStatus::deleted, ""}};
        const std::function<void()> beforeAnnouncing = work(outcome.entries);
        ASSERT_TRUE(beforeAnnouncing);
        // As many locations, in the other order: the first verdicts would drop /b.
        if (changedBetween) harness.scanTo({candidate("/b", 20), candidate("/a", 10)});
        // In the changed case the verdicts say to drop the first entry, which is now /b. The
        // number of entries is the same, so comparing sizes would not show that the result was
        // replaced; both cases must end with /b alone.
        beforeAnnouncing();
        controller.applyCleanupOutcome(outcome);
        const auto& left = (*controller.result)->candidates;
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].url.path, "/b");
    }
}

// A cleanup that ends while a scan measures, without stopping it (nothing of it deleted, or a caller that does not
// stop scans): the result the scan publishes was measured partly before, so it takes the change too, once.
TEST(HomeCleanupOutcome, AChangeDuringAScanReachesTheResultItPublishesAndNoLaterOne) {
    ControllerHarness harness;
    auto& controller = *harness.controller;
    const std::vector<JunkCandidate> found = {candidate("/x/Caches", 10), candidate("/x/Caches/app/sub", 20),
                                              candidate("/y", 30), candidate("/z", 40)};
    // Applies the outcome in the middle of measuring, when startScan has already cleared the old
    // result. The change therefore has to be remembered and applied to the list returned here,
    // which still shows everything as it was before the cleanup.
    harness.scanner = [&](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
        CleanupOutcome outcome;
        outcome.entries = {{FileURL("/x/Caches/app"), CleanupStatus::deleted, ""},
                           {FileURL("/y"), CleanupStatus::failed, ""}};
        controller.applyCleanupOutcome(outcome);
        return resultWith(found);
    };
    controller.startScan();
    harness.finishWork();
    ASSERT_EQ(controller.terminal->kind, HomeScanTerminalState::none);
    // Pairs each path with true if the location is free to choose and false if it has a block
    // reason.
    const auto paths = [&] {
        std::vector<std::pair<std::string, bool>> shown;
        for (const auto& each : (*controller.result)->candidates) shown.emplace_back(each.url.path, !each.blockReason);
        return shown;
    };
    // The entry below the deleted folder is gone, the folder above it and the failed /y are
    // blocked, and /z is untouched.
    EXPECT_EQ(paths(), (std::vector<std::pair<std::string, bool>>{{"/x/Caches", false}, {"/y", false}, {"/z", true}}));
    // The worker's default selection was made before the change: the screen makes its own.
    EXPECT_EQ(controller.takeDefaultSelection(), std::nullopt);
    EXPECT_EQ(controller.takeResultFigures(), nullptr);

    // Returns the same list without a cleanup. All four entries must come back unblocked: the
    // remembered change was used up by the scan it fell into and may not reach a fresh
    // measurement.
    harness.scanner = [&](const JunkScanRequest&, const JunkScanCallbacks&, std::stop_token) {
        return resultWith(found);
    };
    controller.startScan();
    harness.finishWork();
    const auto again = paths();
    EXPECT_EQ(again.size(), 4u);
    EXPECT_TRUE(std::all_of(again.begin(), again.end(), [](const auto& each) { return each.second; }));
}

TEST(HomeScanTexts, CategoryTitlesAndLeftAloneSentences) {
    auto titles = homeCategoryTitles({JunkCategories::allCases.begin(), JunkCategories::allCases.end()});
    // Sorted so that the comparison does not depend on the order in which the titles are returned.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"App caches", "Browser caches", "Developer storage", "Editor caches",
                                                "Logs & reports", "System caches"}));
    HomeLeftAloneApp app;
    app.name = "Alpha";
    // Sizes are written in decimal units, with 1,000,000 bytes to a megabyte, so this amount reads
    // as exactly 2 MB.
    app.bytes = 2'000'000;
    EXPECT_EQ(leftAloneSummary(app), "Alpha didn’t quit, so its 2 MB was left alone.");
    app.skipped = true;
    EXPECT_EQ(leftAloneSummary(app), "Alpha was skipped, so its 2 MB was left alone.");
}

}  // namespace
}  // namespace sorvel
