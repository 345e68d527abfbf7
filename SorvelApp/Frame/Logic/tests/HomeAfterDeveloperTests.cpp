// Home's result after the Developer section deleted or a tool's own command changed what Home also counts: both
// controllers on one real cleanup engine, each with the system's scan of the same home.
#include "SorvelApp/Developer/Logic/tests/DeveloperTestKit.h"
#include "SorvelApp/Home/Logic/Common/HomeCardsText.h"
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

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

TEST(HomeAfterDeveloper, AToolsOwnCommandThatRanChangesTheLocationsItMeasures) {
    bool stopsBeforeStart = true;
    CleanupCoordinator::Providers providers;
    providers.toolCommand = [&](const DeveloperCommandAvailability& available, const FileURL&,
                                const std::function<RunningProcessSnapshot()>&,
                                const std::function<void(const std::string&)>&, std::stop_token) {
        if (stopsBeforeStart) throw CancellationError();
        DeveloperCommandResult result;
        result.commandID = available.id();
        result.succeeded = true;
        result.message = "Finished.";
        return result;
    };
    SharedHome shared(providers);
    auto& developer = shared.developer.controller();
    DeveloperCommandAvailability playwright = developer_testing::command("playwright.clean", DeveloperTool::node);
    playwright.command.measuredPaths = {"~/Library/Caches/ms-playwright"};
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

}  // namespace
}  // namespace sorvel
