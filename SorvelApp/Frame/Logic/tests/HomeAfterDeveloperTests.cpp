// Home's result after the Developer section deleted or a tool's own command changed what Home also counts: both
// controllers on one real cleanup engine, each with the system's scan of the same home.
#include "SorvelApp/Developer/Logic/tests/DeveloperTestKit.h"
#include "SorvelApp/Home/Logic/Common/HomeCardsText.h"
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stop_token>

namespace sorvel {
namespace {

// A home with two caches of developer tools in the user's caches: Developer finds the whole of one and only a
// piece inside the other, and Home counts each whole as a temporary file.
struct SharedHome {
    explicit SharedHome(CleanupCoordinator::Providers providers = {}) : developer(std::move(providers)) {
        developer.folder.file("Library/Caches/node-gyp/20.0.0/include/node/a.h", std::string(30000, 'n'));
        developer.folder.file("Library/Caches/ms-playwright/chromium-1/chrome", std::string(40000, 'p'));
        developer.folder.file("Library/Caches/ms-playwright/.links/l", std::string(9000, 'l'));
        HomeScanOperations operations = HomeScanOperations::system();
        operations.inventory = [](const std::vector<FileURL>&, const std::vector<std::string>&, std::stop_token) {
            return ApplicationInventoryResult{};
        };
        operations.runningBundleIDs = [] { return std::set<std::string>{}; };
        operations.startWorker = [this](std::function<void(std::stop_token)> work) {
            return workers.start(std::move(work));
        };
        home = std::make_unique<HomeJunkScanController>(HomeJunkScanController::Services{
            .executor = developer.executor,
            .clock = clock,
            .cleanup = developer.cleanup,
            .skippedFolders = developer.skippedFolders,
            .home = FileURL(root(), true),
            .operations = std::move(operations),
            // Ends at once, unless a test holds it: then only a stop ends it, its answer coming later as the real
            // step's does.
            .scanLeftovers =
                [this](std::stop_token stop, std::function<void(std::exception_ptr)> done) {
                    if (!holdLeftovers) return done(nullptr);
                    heldLeftovers = std::make_unique<std::stop_callback<std::function<void()>>>(
                        stop, std::function<void()>([this, done] {
                            developer.executor.post([done] { done(std::make_exception_ptr(CancellationError())); });
                        }));
                },
        });
        home->startScan();
        workers.runNext();
        developer.executor.runPending();
        developer.scan = [this](const DeveloperScan::Progress& report, std::stop_token stop) {
            DeveloperScan::Services services;
            services.stop = stop;
            return DeveloperScan::scan(FileURL(root(), true), {}, {}, {}, std::nullopt, {}, report, services);
        };
    }

    std::string root() const { return developer.folder.path(); }
    std::string path(const std::string& relative) const { return root() + "/" + relative; }
    const JunkCandidate* homeLocation(const std::string& relative) const {
        for (const auto& candidate : (*home->result)->candidates)
            if (candidate.url.path == path(relative)) return &candidate;
        return nullptr;
    }
    HomeCategoryCard temporaryCard() const {
        HomeFacts facts;
        facts.home = FileURL(root(), true);
        facts.result = **home->result;
        return HomeCardsText(HomePresenter(facts)).categoryCards().front();
    }

    developer_testing::Harness developer;
    home_testing::VirtualClock clock;
    home_testing::ManualWorkers workers;
    std::unique_ptr<HomeJunkScanController> home;
    bool holdLeftovers = false;
    std::unique_ptr<std::stop_callback<std::function<void()>>> heldLeftovers;
};

TEST(HomeAfterDeveloper, ADeveloperDeletionLeavesTheCardOrTheCardSaysTheLocationChanged) {
    SharedHome shared;
    ASSERT_NE(shared.homeLocation("Library/Caches/node-gyp"), nullptr);
    const JunkCandidate* playwright = shared.homeLocation("Library/Caches/ms-playwright");
    ASSERT_NE(playwright, nullptr);
    const std::int64_t playwrightBytes = playwright->bytes;
    EXPECT_EQ(shared.temporaryCard().notice, std::nullopt);

    auto& developer = shared.developer.controller();
    developer.startScan();
    shared.developer.awaitJobs();
    std::vector<DeveloperFinding> cleanable;
    for (const auto& finding : developer.result.get()->findings)
        if (finding.canClean()) cleanable.push_back(finding);
    ASSERT_EQ(cleanable.size(), 2u);
    developer.clean(cleanable);
    ASSERT_TRUE(shared.developer.drainUntil(
        [&] { return !shared.developer.cleanup.busy.get() && shared.developer.cleanup.lastOutcome.get(); }));

    // Deleted whole: it leaves Home's result and its card.
    EXPECT_EQ(shared.homeLocation("Library/Caches/node-gyp"), nullptr);
    // A piece inside went: the location keeps its bytes, as a changed one does, and its card says so.
    playwright = shared.homeLocation("Library/Caches/ms-playwright");
    ASSERT_NE(playwright, nullptr);
    EXPECT_EQ(playwright->blockReason, changedLocationText);
    const HomeCategoryCard card = shared.temporaryCard();
    EXPECT_EQ(card.size, sharedByteCountFormatter().string(playwrightBytes));
    EXPECT_EQ(card.notice, std::string(changedLocationText));
    EXPECT_EQ(card.footerText, "Review first");
}

// Tool commands that finish at once, or are stopped before they start while `stopsBeforeStart` holds.
CleanupCoordinator::Providers toolCommands(const bool& stopsBeforeStart) {
    CleanupCoordinator::Providers providers;
    providers.toolCommand = [&stopsBeforeStart](const DeveloperCommandAvailability& available, const FileURL&,
                                                const std::function<RunningProcessSnapshot()>&,
                                                const std::function<void(const std::string&)>&, std::stop_token) {
        if (stopsBeforeStart) throw CancellationError();
        DeveloperCommandResult result;
        result.commandID = available.id();
        result.succeeded = true;
        result.message = "Finished.";
        return result;
    };
    return providers;
}

// The command that measures the Playwright cache.
DeveloperCommandAvailability playwrightClean() {
    DeveloperCommandAvailability playwright = developer_testing::command("playwright.clean", DeveloperTool::node);
    playwright.command.measuredPaths = {"~/Library/Caches/ms-playwright"};
    return playwright;
}

TEST(HomeAfterDeveloper, AToolsOwnCommandThatRanChangesTheLocationsItMeasures) {
    bool stopsBeforeStart = true;
    SharedHome shared(toolCommands(stopsBeforeStart));
    auto& developer = shared.developer.controller();
    const DeveloperCommandAvailability playwright = playwrightClean();
    const auto run = [&] {
        developer.runCommand(playwright);
        ASSERT_TRUE(shared.developer.drainUntil(
            [&] { return developer.commandRun.get() && !developer.commandRun.get()->isRunning(); }));
    };

    // Stopped before the tool started: nothing of Home's changed.
    run();
    EXPECT_FALSE(shared.homeLocation("Library/Caches/ms-playwright")->blockReason);
    EXPECT_EQ(shared.temporaryCard().notice, std::nullopt);

    stopsBeforeStart = false;
    run();
    EXPECT_EQ(shared.homeLocation("Library/Caches/ms-playwright")->blockReason, changedLocationText);
    EXPECT_FALSE(shared.homeLocation("Library/Caches/node-gyp")->blockReason);
    const HomeCategoryCard card = shared.temporaryCard();
    EXPECT_EQ(card.notice, std::string(changedLocationText));
    ASSERT_TRUE(card.checkBox);  // the unchanged location can still be chosen
}

// A Home scan that a deletion or a tool's command stops keeps the categories it had finished, measured before the
// change: what was deleted leaves them, and what was changed cannot be chosen until it is checked again.
TEST(HomeAfterDeveloper, AHomeScanStoppedByADeletionOrAToolCommandKeepsNothingMeasuredBeforeItAsReady) {
    for (const bool byToolCommand : {false, true}) {
        SCOPED_TRACE(byToolCommand ? "a tool's command" : "a deletion");
        const bool stopsBeforeStart = false;
        SharedHome shared(toolCommands(stopsBeforeStart));
        auto& developer = shared.developer.controller();
        if (!byToolCommand) {
            developer.startScan();
            shared.developer.awaitJobs();
        }

        // The next Home scan has measured every category and checks the leftovers when the change comes.
        shared.holdLeftovers = true;
        shared.home->startScan();
        shared.workers.runNext();
        shared.developer.executor.runPending();
        ASSERT_TRUE(shared.home->checkingLeftovers.get());
        ASSERT_TRUE(shared.home->preview->has_value() && (*shared.home->preview)->completedResult);
        const auto& finished = (*shared.home->preview)->completedResult->candidates;
        ASSERT_EQ(std::count_if(finished.begin(), finished.end(),
                                [&](const JunkCandidate& each) {
                                    return each.url.path == shared.path("Library/Caches/node-gyp") ||
                                           each.url.path == shared.path("Library/Caches/ms-playwright");
                                }),
                  2);

        if (byToolCommand) {
            developer.runCommand(playwrightClean());
        } else {
            std::vector<DeveloperFinding> cleanable;
            for (const auto& finding : developer.result.get()->findings)
                if (finding.canClean()) cleanable.push_back(finding);
            ASSERT_EQ(cleanable.size(), 2u);
            developer.clean(cleanable);
        }
        ASSERT_TRUE(shared.developer.drainUntil([&] {
            return !shared.home->scanning.get() && !shared.developer.cleanup.busy.get() &&
                   (!developer.commandRun.get() || !developer.commandRun.get()->isRunning());
        }));
        ASSERT_EQ(shared.home->terminal->kind, HomeScanTerminalState::cancelled);
        ASSERT_TRUE(shared.home->result->has_value());

        const JunkCandidate* nodeGyp = shared.homeLocation("Library/Caches/node-gyp");
        if (byToolCommand) {
            ASSERT_NE(nodeGyp, nullptr);
            EXPECT_FALSE(nodeGyp->blockReason);  // the command measures nothing there
        } else {
            EXPECT_EQ(nodeGyp, nullptr);
        }
        const JunkCandidate* playwright = shared.homeLocation("Library/Caches/ms-playwright");
        ASSERT_NE(playwright, nullptr);
        EXPECT_EQ(playwright->blockReason, changedLocationText);
        const HomeCategoryCard card = shared.temporaryCard();
        EXPECT_EQ(card.notice, std::string(changedLocationText));
    }
}

}  // namespace
}  // namespace sorvel
