#include "FixtureHome.h"
#include "SorvelScanner/Junk/JunkMeasuring.h"
#include "SorvelScanner/JunkScan/JunkScan.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"
#include "SorvelScanner/Scanning/tests/ScanFixture.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace sorvel {
namespace {

using Seconds = ProtectedDataGate::Seconds;

// A gate with a permission skip for Documents and a slowness skip for Desktop, recorded before any scan.
struct SkippingGate {
    FileURL home;
    std::atomic<bool> dialogVisible{false};
    std::shared_ptr<ProtectedDataGate> gate;

    explicit SkippingGate(FileURL homeURL) : home(std::move(homeURL)) {
        gate = std::make_shared<ProtectedDataGate>(
            home, Seconds(0.01), nullptr, [this] { return dialogVisible.load(); }, Seconds(0.02),
            std::set<ProtectedDataKind>{}, Seconds(0.02), GuardedReadIntervals{Seconds(0.001), Seconds(0.002)});
        dialogVisible = true;
        giveUp("Documents/a");
        dialogVisible = false;
        giveUp("Desktop/b");
    }

    // A read that never answers until the gate has given up on it.
    void giveUp(const std::string& relative) {
        auto released = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
        auto done = std::make_shared<bool>(false);
        try {
            gate->guardedRead(home.appending(relative), [released, done] {
                std::unique_lock guard(released->first);
                released->second.wait(guard, [&] { return *done; });
                return true;
            });
        } catch (const ProtectedDataAccessError&) {}
        std::lock_guard guard(released->first);
        *done = true;
        released->second.notify_all();
    }
};

TEST(JunkScanTest, AGatesRecordsComeIntoTheResult) {
    testing::ScratchTree tree;
    testing::FixtureHome fixture(tree.root(), 1);
    SkippingGate skipping(fixture.home());
    const auto skips = skipping.gate->skips();
    ASSERT_EQ(skips.size(), 2u);
    EXPECT_EQ(skips[0].kind, ProtectedDataKind::desktop);  // in kind order

    JunkScanContext context;
    context.gate = skipping.gate.get();
    // Other apps' containers are left out: this gate's short limits would give them up on a busy machine.
    JunkScanRequest request = testing::scanRequest(fixture, {JunkCategory::editor});
    request.exclusions = {fixture.path("Library/Containers"), fixture.path("Library/Group Containers")};
    const JunkScanResult result = JunkScan::scan(request, {}, context);
    EXPECT_EQ(result.protectedSkips, skips);
    EXPECT_EQ(result.permissionSkipped, std::vector<ProtectedDataKind>{ProtectedDataKind::documents});
    const auto gateCoverage = skipping.gate->coverage();
    for (const ScanCoverage& entry : gateCoverage) {
        EXPECT_EQ(std::count_if(result.coverage.begin(), result.coverage.end(),
                                [&](const ScanCoverage& e) { return e.id() == entry.id(); }),
                  1);
        EXPECT_EQ(std::count(result.issues.begin(), result.issues.end(), entry.url.path + " \u2014 " + entry.detail),
                  1);
    }

    // An entry the result holds already adds neither coverage nor an issue.
    JunkScanResult partial{{}, {}, 0, {}};
    partial.coverage.push_back(gateCoverage[0]);
    absorbProtectedDataGate(partial, *skipping.gate);
    EXPECT_EQ(partial.coverage.size(), gateCoverage.size());
    EXPECT_EQ(partial.issues.size(), gateCoverage.size() - 1);
}

TEST(JunkScanTest, StagesSnapshotCategoriesAndRunningApps) {
    testing::ScratchTree tree;
    testing::FixtureHome fixture(tree.root(), 1);
    fixture.fill("Library/Caches/com.example.runner");
    std::mutex lock;
    std::vector<std::string> log;
    JunkScanCallbacks callbacks;
    callbacks.progress = [&](const std::string& text) {
        std::lock_guard guard(lock);
        log.push_back(text.starts_with("Measuring junk: ") ? "measuring text" : "discovery text");
    };
    callbacks.timing = [&](const ScanTimingProgress& event) {
        std::lock_guard guard(lock);
        if (event.kind == ScanTimingProgress::Case::stage)
            log.push_back("stage " + std::string(ScanStages::title(event.stage)));
        if (event.kind == ScanTimingProgress::Case::finishing) log.push_back("finishing");
    };
    int snapshots = 0;
    JunkScanContext context;
    context.runningProcesses = [&] {
        ++snapshots;
        std::lock_guard guard(lock);
        log.push_back("snapshot");
        return RunningProcessSnapshot{{}, true};
    };

    JunkScanRequest request = testing::scanRequest(fixture, {JunkCategory::applications, JunkCategory::system});
    request.runningBundleIDs = {"com.example.runner"};
    const JunkScanResult given = JunkScan::scan(request, callbacks, context);
    EXPECT_EQ(snapshots, 0);
    EXPECT_EQ(given.scannedCategories, (std::set<JunkCategory>{JunkCategory::applications, JunkCategory::system}));
    EXPECT_EQ(given.requestedCategories, given.scannedCategories);
    bool runnerFound = false;
    for (const JunkCandidate& c : given.candidates)
        if (c.url.lastPathComponent() == "com.example.runner") {
            runnerFound = true;
            EXPECT_EQ(c.owner, "com.example.runner");  // running, so known, though not listed as installed
            EXPECT_EQ(c.blockReason, "Quit the owning application and rescan before cleanup.");
        }
    EXPECT_TRUE(runnerFound);

    log.clear();
    request.runningProcesses.reset();
    JunkScan::scan(request, callbacks, context);
    EXPECT_EQ(snapshots, 1);
    const auto at = [&](const std::string& entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
    EXPECT_EQ(log.front(), "stage Finding caches and logs");
    EXPECT_LT(at("discovery text"), at("stage Measuring what was found"));
    EXPECT_LT(at("stage Measuring what was found"), at("snapshot"));
    EXPECT_LT(at("snapshot"), at("measuring text"));
    EXPECT_EQ(log.back(), "finishing");
    EXPECT_EQ(at("stage Identifying installed apps"), static_cast<std::ptrdiff_t>(log.size()));
}

TEST(JunkScanTest, TheDeepScansPassSendsNoFinishingAndLeavesTheBackupsAlone) {
    testing::ScratchTree tree;
    testing::FixtureHome fixture(tree.root(), 1);
    std::vector<ScanTimingProgress> events;
    std::mutex lock;
    JunkScanCallbacks callbacks;
    callbacks.timing = [&](const ScanTimingProgress& event) {
        std::lock_guard guard(lock);
        events.push_back(event);
    };
    JunkScanContext context;
    int snapshots = 0;
    context.runningProcesses = [&] {
        ++snapshots;
        return RunningProcessSnapshot{{}, true};
    };
    const JunkScanResult result =
        JunkScan::storageScanPass(fixture.home(), {}, {}, fixture.installed(), {}, callbacks, context);

    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0], ScanTimingProgress::stageEvent(ScanStage::discovery));
    EXPECT_EQ(events[1], ScanTimingProgress::stageEvent(ScanStage::measuringJunk));
    for (const auto& event : events) EXPECT_NE(event.kind, ScanTimingProgress::Case::finishing);
    EXPECT_EQ(snapshots, 1);
    EXPECT_EQ(result.scannedCategories, testing::allJunkCategories());
    EXPECT_FALSE(result.candidates.empty());
    // The device backups are measured in the deep scan's own stage, never as junk.
    const std::string backups = fixture.path("Library/Application Support/MobileSync/Backup");
    for (const FileURL& root : result.discoveredRoots) EXPECT_FALSE(root.path.starts_with(backups)) << root.path;
    for (const JunkCandidate& candidate : result.candidates)
        EXPECT_FALSE(candidate.url.path.starts_with(backups)) << candidate.url.path;
}

TEST(JunkScanTest, TheFullPolicyScanChecksEveryEntryOfEveryCategory) {
    testing::ScratchTree tree;
    testing::FixtureHome fixture(tree.root(), 1);
    const JunkScanResult full = JunkScan::scanWithFullPolicy(fixture.home(), {});
    EXPECT_EQ(full.scannedCategories.size(), 6u);
    EXPECT_EQ(full.requestedCategories.size(), 6u);
    EXPECT_EQ(full.performance.discoverySeconds, 0);
    EXPECT_TRUE(full.protectedSkips.empty());
    const JunkScanResult quick = JunkScan::scan(testing::scanRequest(fixture), {});
    // Without the installed apps the full-policy scan finds no Electron caches; everything else it offers or
    // blocks alike, each entry checked by the full policy instead of the per-entry shortcut.
    auto outcomes = [](const JunkScanResult& result) {
        std::set<std::string> found;
        for (const auto& c : result.candidates)
            if (c.url.path.find("hatter") == std::string::npos)  // Chatter's folders
                found.insert(c.url.path + (c.canReview ? " offered" : " blocked"));
        return found;
    };
    const auto fullOutcomes = outcomes(full), quickOutcomes = outcomes(quick);
    std::vector<std::string> differences;
    std::set_symmetric_difference(fullOutcomes.begin(), fullOutcomes.end(), quickOutcomes.begin(), quickOutcomes.end(),
                                  std::back_inserter(differences));
    EXPECT_TRUE(differences.empty()) << ::testing::PrintToString(differences);
}

TEST(JunkScanTest, CancellationGivesNoResult) {
    testing::ScratchTree tree;
    testing::FixtureHome fixture(tree.root(), 1);
    std::stop_source stop;
    JunkScanContext context;
    context.stop = stop.get_token();
    JunkScanCallbacks callbacks;
    callbacks.timing = [&](const ScanTimingProgress& event) {
        if (event.kind == ScanTimingProgress::Case::measuring && event.completed > 0) stop.request_stop();
    };
    callbacks.preview = [&](const JunkScanPreview& preview) {
        if (preview.completedLocations > 0) stop.request_stop();
    };
    EXPECT_THROW(JunkScan::scan(testing::scanRequest(fixture), callbacks, context), CancellationError);
}

// A cache folder holding a loose file and a chain of `levels` folders, at whose bottom `leaf` puts what the scan must
// keep; the scan of the home finishes and still offers the loose file.
struct DeepCacheHome {
    testing::ScratchTree tree;
    const testing::TmpfsMount memory{tree.dir("home")};  // as root: the chain is made and removed without the disk
    std::string cache = tree.dir("home/Library/Caches/com.deep.cache");
    std::string loose = tree.file("home/Library/Caches/com.deep.cache/loose.bin", 5000);
    std::string bottom;

    DeepCacheHome(int levels, const std::function<void(int)>& leaf) {
        bottom = testing::folderChain(cache, levels, leaf);
    }

    JunkScanResult scan(std::vector<std::string> exclusions = {}) const {
        JunkScanRequest request;
        request.home = FileURL(tree.path("home"), true);
        request.runningProcesses = RunningProcessSnapshot{{}, true};
        request.categories = testing::allJunkCategories();
        request.exclusions = std::move(exclusions);
        return JunkScan::scan(request, {});
    }

    // The loose file is offered; the folder and the chain's folders never are as a whole.
    void expectLooseFileOffered(const JunkScanResult& result) const {
        const auto at = [&](const std::string& path) {
            return std::find_if(result.candidates.begin(), result.candidates.end(),
                                [&](const JunkCandidate& c) { return c.url.path == path; });
        };
        ASSERT_NE(at(loose), result.candidates.end());
        EXPECT_TRUE(at(loose)->canReview);
        EXPECT_EQ(at(cache), result.candidates.end());
        EXPECT_EQ(at(cache + "/d"), result.candidates.end());
    }
};

TEST(JunkScanTest, AChainOfFiftyThousandFoldersAboveAForeignFileIsSplitAroundIt) {
    const auto user = testing::unprivilegedUser();
    if (::getuid() != 0 || !user) GTEST_SKIP() << "needs root and the test user to make a foreign-owned file";
    const DeepCacheHome home(50000, [&](int bottom) {
        const int fd = ::openat(bottom, "foreign.bin", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::fchown(fd, user->uid, user->gid), 0);
        ::close(fd);
    });
    const JunkScanResult result = home.scan();
    home.expectLooseFileOffered(result);
    const auto foreign = std::find_if(result.candidates.begin(), result.candidates.end(), [&](const JunkCandidate& c) {
        return c.url.path == home.bottom + "/foreign.bin";
    });
    ASSERT_NE(foreign, result.candidates.end());
    EXPECT_FALSE(foreign->canReview);
    EXPECT_TRUE(foreign->blockReason.has_value());
    EXPECT_FALSE(foreign->reviewedItem.has_value());
}

// An exclusion inside a location: every level of the chain is decided from its parent's answer.
TEST(JunkScanTest, AChainOfFiftyThousandFoldersAboveAnExclusionIsMeasuredAsPartial) {
    const DeepCacheHome home(50000, [](int bottom) {
        const int fd = ::openat(bottom, "excluded.bin", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    });
    const JunkScanResult result = home.scan({home.bottom + "/excluded.bin"});
    home.expectLooseFileOffered(result);
    // The deepest folder, which held the excluded file, is offered only after a fresh scan.
    const auto deepest = std::find_if(result.candidates.begin(), result.candidates.end(),
                                      [&](const JunkCandidate& c) { return c.url.path == home.bottom; });
    ASSERT_NE(deepest, result.candidates.end());
    EXPECT_TRUE(deepest->scanPartial);
    EXPECT_FALSE(deepest->canReview);
    const auto coverage = std::find_if(result.coverage.begin(), result.coverage.end(),
                                       [&](const ScanCoverage& entry) { return entry.url.path == home.cache; });
    ASSERT_NE(coverage, result.coverage.end());
    EXPECT_EQ(coverage->state, CoverageState::partial);
}

}  // namespace
}  // namespace sorvel
