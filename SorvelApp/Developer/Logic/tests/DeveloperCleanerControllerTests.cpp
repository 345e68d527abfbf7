/*
 * Checks how scans, rechecks, code folders, cleanup outcomes, groups and tool commands change the
 * state that DeveloperCleanerController publishes. Each test builds a Harness, replaces the work
 * it needs with functions of its own, starts it through the controller and then lets it finish
 * with awaitJobs, runPending or drainUntil. Checks placed before that call see the work under way
 * and those after it see the settled state, so moving one across changes what it proves.
 * CleanerFixture supplies a common result, and a CommandGate holds a tool command until the test
 * opens it or stops the run.
 */
#include "DeveloperTestKit.h"

#include "SorvelScanner/Cleanup/CleanupOutcome.h"
#include "platform/CancellationError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sorvel {
namespace {

using developer_testing::blocked;
using developer_testing::command;
using developer_testing::CommandGate;
using developer_testing::finding;
using developer_testing::project;
using IdSet = std::set<std::string>;
using GroupSelection = DeveloperCleanerController::GroupSelection;

// Keeps the order of the findings, so comparing its answer checks their order as well as which
// ones are there.
std::vector<std::string> ids(const std::vector<DeveloperFinding>& findings) {
    std::vector<std::string> result;
    for (const auto& f : findings) result.push_back(f.id());
    return result;
}

std::vector<std::string> groupIDs(const std::vector<DeveloperGroup>& groups) {
    std::vector<std::string> result;
    for (const auto& g : groups) result.push_back(g.id);
    return result;
}

// A result with a cache selected by default, a managed disk, a project's build folder and a log kept by the user.
struct CleanerFixture {
    // Takes the harness because every path lies below its folder, whose location is known only at
    // run time.
    explicit CleanerFixture(developer_testing::Harness& h)
        : root(h.folder.path()),
          cache(finding(root + "/Library/Caches/pip", 500, DeveloperTool::python)),
          disk(finding(root + "/docker.raw", 10'000, DeveloperTool::containers, DeveloperStorageKind::managed)),
          build(finding(root + "/code/app/node_modules", 900, DeveloperTool::node, DeveloperStorageKind::dependencies,
                        root + "/code/app")),
          logs(finding(root + "/Library/Logs/Xcode", 40, DeveloperTool::xcode, DeveloperStorageKind::logs)) {
        // Tests reach into this list by position, with the cache at 0 and the log at 2 once the
        // build folder is gone, so a new finding belongs at the end.
        result.findings = {cache, disk, build, logs};
        // The same folder twice; only the second gets another name, which shows which of the two a
        // lookup returns.
        result.projects = {project(root + "/code/app"), project(root + "/code/app")};
        result.projects[1].name = "second";
        result.toolsFound = result.toolsWithFindings();
        // Containers also have a finding, Homebrew has only its command. That lets a test see
        // whether a command alone keeps a tool off the list of those with nothing found.
        result.commands = {command("docker.prune", DeveloperTool::containers),
                           command("brew.cleanup", DeveloperTool::homebrew)};
    }
    // Declared first because members are built in the order of declaration and the findings below
    // make their paths from it.
    std::string root;
    DeveloperFinding cache, disk, build, logs;
    DeveloperScanResult result;
};

TEST(DeveloperControllerScan, AResultSelectsWhatStartsSelectedButNotWhatIsKept) {
    developer_testing::Harness h;
    CleanerFixture f(h);
    auto& c = h.controller();
    // Kept before any result exists, so the scan that follows has to respect a choice made
    // earlier.
    c.toggleKeep(f.logs);
    EXPECT_EQ(c.kept.get(), IdSet{f.logs.id()});

    std::vector<DeveloperScanProgress> seen;
    h.scan = [&](const DeveloperScan::Progress& report, std::stop_token) {
        report({DeveloperScanProgress::Stage::measuring, 1, 4, 100, "pip"});
        return f.result;
    };
    // Registered before startScan, so the empty progress published at the start is recorded too.
    // The value is cleared when the scan ends, and that empty optional is skipped, which leaves
    // two entries.
    auto watch = c.progress.observeChanges([&](const auto& p) {
        if (p) seen.push_back(*p);
    });
    c.startScan();
    // Read before the jobs are awaited: the scan counts as running and has published its empty
    // progress as soon as startScan returns.
    EXPECT_TRUE(c.scanning.get());
    EXPECT_EQ(c.progress.get(), DeveloperScanProgress{});
    EXPECT_FALSE(c.result.get());
    h.awaitJobs();

    EXPECT_FALSE(c.scanning.get());
    EXPECT_FALSE(c.progress.get());
    EXPECT_FALSE(c.message.get());
    ASSERT_TRUE(c.result.get());
    ASSERT_EQ(seen.size(), 2u);  // the start's, then the scan's
    EXPECT_EQ(seen[1].current, "pip");
    // The log would start selected, but it is kept; the project's folder and the managed disk never start so.
    EXPECT_EQ(c.selection.get(), IdSet{f.cache.id()});
    EXPECT_EQ(c.kept.get(), IdSet{f.logs.id()});
    // Two projects with one folder: the first wins.
    EXPECT_EQ(c.project(f.root + "/code/app")->name, "app");
}

// Runs the same checks over three ways to end without a result. A stop and a failure differ in
// their text by the full stop or colon after "Scan stopped", which scanStatus in the screen's
// rules relies on.
TEST(DeveloperControllerScan, StopsAndFailuresLeaveNoResultAndSayWhy) {
    struct Case {
        const char* name;
        std::function<DeveloperScanResult(const DeveloperScan::Progress&, std::stop_token)> scan;
        bool stopFirst;
        std::string message;
    };
    // The first scan returns an ordinary value although a stop was requested, so that value must
    // be dropped and not published as an empty result.
    const Case cases[] = {
        {"stopped before its value came back", [](auto&, auto) { return DeveloperScanResult{}; }, true,
         "Scan stopped. Nothing was changed."},
        {"cancelled by the scan", [](auto&, auto) -> DeveloperScanResult { throw CancellationError(); }, false,
         "Scan stopped. Nothing was changed."},
        {"failed", [](auto&, auto) -> DeveloperScanResult { throw std::runtime_error("The disk went away."); }, false,
         "Scan stopped: The disk went away."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        developer_testing::Harness h;
        auto& c = h.controller();
        h.scan = test.scan;
        c.startScan();
        if (test.stopFirst) {
            c.stop();
            EXPECT_TRUE(c.cancellationRequested.get());
            c.stop();  // a second stop changes nothing
        }
        h.awaitJobs();
        EXPECT_FALSE(c.result.get());
        EXPECT_TRUE(c.selection->empty());
        EXPECT_FALSE(c.scanning.get() || c.cancellationRequested.get() || c.hasTask());
        EXPECT_EQ(c.message.get(), test.message);
    }
}

// Tries two kinds of other work: an operation outside the controller that holds the cleanup lock,
// then the controller's own recheck.
TEST(DeveloperControllerScan, RefusedWhileAnythingElseWorks) {
    developer_testing::Harness h;
    CleanerFixture f(h);
    auto& c = h.controller();
    {
        const auto token = h.cleanup.beginExternalOperation("Moving");
        c.startScan();
        EXPECT_FALSE(c.scanning.get());
        EXPECT_FALSE(c.hasTask());
        // The lock must go back before scanTo, or the scan that prepares the second half would be
        // refused as well.
        h.cleanup.endExternalOperation(*token);
    }
    h.scanTo(f.result);
    // Not awaited, so the recheck is still under way when the scan is asked for.
    c.recheck(f.cache);
    ASSERT_TRUE(c.recheckingID.get());
    c.startScan();
    EXPECT_FALSE(c.scanning.get());
    EXPECT_EQ(c.message.get(), std::string(DeveloperCleanerController::recheckingText));
    // Only the scan made by scanTo counts; the two refused ones never reached the scan function.
    EXPECT_EQ(h.scans, 1);
}

TEST(DeveloperControllerScan, ProgressOfAStoppedOrOlderScanIsDropped) {
    developer_testing::Harness h;
    auto& c = h.controller();
    DeveloperScan::Progress captured;
    h.scan = [&](const DeveloperScan::Progress& report, std::stop_token) {
        // Keeps the report function beyond its scan, so the test can call it once that scan is
        // over.
        captured = report;
        return DeveloperScanResult{};
    };
    c.startScan();
    h.awaitJobs();
    captured({DeveloperScanProgress::Stage::projects, 0, 0, 0, "late"});
    // Delivers whatever the late report may have queued; without this the check below could pass
    // only because nothing had been handled yet.
    h.executor.runPending();
    EXPECT_FALSE(c.progress.get());
}

// A scan or recheck that runs until it is stopped, for half a minute at most; answers whether it was.
bool runUntilStopped(std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    // The condition is never true, so a stray wake-up goes back to waiting and only a stop or the
    // time limit ends it. The limit lets a broken stop fail the test where it would otherwise
    // hang. The wait itself answers false either way, so the token is asked afterwards.
    never.wait_for(lock, stop, std::chrono::seconds(30), [] { return false; });
    return stop.stop_requested();
}

TEST(DeveloperControllerScan, ReleasingTheControllerStopsItsScanOrRecheckAndWaitsForIt) {
    for (const bool rechecking : {false, true}) {
        SCOPED_TRACE(rechecking ? "recheck" : "scan");
        developer_testing::Harness h;
        CleanerFixture f(h);
        h.scanTo(f.result);
        // Atomic because the job may write it on another thread while this one reads it.
        std::atomic<bool> stopped = false;
        // Replaced only after scanTo, since that first scan would otherwise wait for a stop that
        // nobody requests.
        h.scan = [&](const DeveloperScan::Progress&, std::stop_token stop) {
            stopped = runUntilStopped(stop);
            return DeveloperScanResult{};
        };
        h.recheck = [&](const DeveloperFinding& given, std::stop_token stop) {
            stopped = runUntilStopped(stop);
            return std::optional(given);
        };
        if (rechecking)
            h.controller().recheck(f.cache);
        else
            h.controller().startScan();
        // Nothing is pumped between the release and the check, so `stopped` can be true only if
        // releasing the controller requested the stop and waited for the job to return.
        h.shared().reset();
        EXPECT_TRUE(stopped) << "told to stop, and over before the controller was gone";
        h.executor.runPending();
        EXPECT_FALSE(h.cleanup.busy.get());
    }
}

TEST(DeveloperControllerFolders, StoredSuggestedAndEditedCodeFolders) {
    developer_testing::Harness h;
    // Two of the suggested folders exist when the controller is first looked at; the third is made
    // later to show that the suggestions are looked up again.
    h.folder.folder("Projects");
    h.folder.folder("src");
    auto& c = h.controller();
    EXPECT_TRUE(c.usesSuggestedRoots.get());
    ASSERT_EQ(c.projectRoots->size(), 2u);

    // A suggested folder made since is searched by the next scan.
    h.folder.folder("code");
    h.scanTo({});
    EXPECT_EQ(h.scannedRoots.size(), 3u);

    // The first edit turns the suggestions into a stored list: the three found on disk and the
    // added one make four. Adding the same folder again leaves it at four.
    c.addProjectRoot(FileURL(h.folder / "Work", true));
    EXPECT_FALSE(c.usesSuggestedRoots.get());
    EXPECT_EQ(
        h.defaults.stringArrayForKey(DeveloperCleanerController::projectFoldersKey),
        (std::vector<std::string>{h.folder / "Projects", h.folder / "code", h.folder / "src", h.folder / "Work"}));
    c.addProjectRoot(FileURL(h.folder / "Work", true));
    EXPECT_EQ(c.projectRoots->size(), 4u);
    c.removeProjectRoot(FileURL(h.folder / "Projects", true));
    EXPECT_EQ(c.projectRoots->front().path, h.folder / "code");

    // An empty stored list searches nothing; it does not fall back to the suggestions.
    c.saveProjectRoots({});
    EXPECT_FALSE(c.usesSuggestedRoots.get());
    h.scanTo({});
    EXPECT_TRUE(h.scannedRoots.empty());

    // Going back drops the edits: Projects, removed above, is suggested again and Work is not,
    // which gives three.
    c.useSuggestedRoots();
    EXPECT_TRUE(c.usesSuggestedRoots.get());
    EXPECT_EQ(c.projectRoots->size(), 3u);

    // A stored value of another type counts as absent.
    h.defaults.set(DeveloperCleanerController::projectFoldersKey, PropertyListValue(std::int64_t{3}));
    // The value was written past the controller, so it has to be told to read it again.
    c.loadProjectRoots();
    EXPECT_TRUE(c.usesSuggestedRoots.get());
}

TEST(DeveloperControllerRecheck, ReplacesOneFindingUnderTheLockAndKeepsTheRest) {
    developer_testing::Harness h;
    CleanerFixture f(h);
    h.scanTo(f.result);
    auto& c = h.controller();
    // The same finding with another size; 123 bytes later prove that the new measurement replaced
    // the old one.
    DeveloperFinding fresh = f.cache;
    fresh.bytes = 123;
    h.recheck = [&](const DeveloperFinding&, std::stop_token) { return std::optional(fresh); };

    c.recheck(f.cache);
    // These checks come before awaitJobs: the lock, the message, the deselection and the block on
    // cleaning must all be in place as soon as recheck returns.
    EXPECT_TRUE(h.cleanup.busy.get());
    EXPECT_EQ(h.lock.label(), "Rechecking pip\u2026");
    EXPECT_EQ(c.message.get(), std::string(DeveloperCleanerController::recheckingText));
    EXPECT_FALSE(c.selection->contains(f.cache.id()));
    // Not cleanable while it is measured again.
    EXPECT_FALSE(c.result.get()->findings[0].canClean());
    EXPECT_TRUE(c.isBusy());
    h.awaitJobs();

    EXPECT_FALSE(h.cleanup.busy.get());
    EXPECT_FALSE(c.recheckingID.get());
    EXPECT_EQ(c.message.get(), std::string(DeveloperCleanerController::recheckedText));
    // The fresh finding goes to the end: cache, disk, build, logs becomes disk, build, logs,
    // cache.
    EXPECT_EQ(ids(c.result.get()->findings),
              (std::vector<std::string>{f.disk.id(), f.build.id(), f.logs.id(), f.cache.id()}));
    EXPECT_EQ(c.result.get()->findings.back().bytes, 123);
    // A recheck does not bring the selection back, even though this finding started out selected.
    EXPECT_FALSE(c.selection->contains(f.cache.id()));
}

TEST(DeveloperControllerRecheck, StoppedFailedOrGoneEachSayWhatBecameOfTheLocation) {
    struct Case {
        const char* name;
        std::function<std::optional<DeveloperFinding>(const DeveloperFinding&, std::stop_token)> recheck;
        bool stop;
        std::string message;
        std::size_t findings;
    };
    const std::string stopped(DeveloperCleanerController::recheckStoppedText);
    // Starting from four findings, only a location with nothing left drops to three. The stopped
    // case returns a finding like a success would, so only the stop request sets it apart.
    const Case cases[] = {
        {"nothing left", [](auto&, auto) { return std::optional<DeveloperFinding>(); }, false,
         std::string(DeveloperCleanerController::recheckedText), 3},
        {"stopped", [](const DeveloperFinding& f, auto) { return std::optional(f); }, true, stopped, 4},
        {"failed", [](auto&, auto) -> std::optional<DeveloperFinding> { throw std::runtime_error("Unreadable"); },
         false, "This location could not be rechecked: Unreadable. Other results are retained.", 4},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        developer_testing::Harness h;
        CleanerFixture f(h);
        h.scanTo(f.result);
        auto& c = h.controller();
        h.recheck = test.recheck;
        c.recheck(f.cache);
        if (test.stop) c.stop();
        h.awaitJobs();
        EXPECT_FALSE(h.cleanup.busy.get()) << "the lock goes back on every path";
        EXPECT_EQ(c.message.get(), test.message);
        EXPECT_EQ(c.result.get()->findings.size(), test.findings);
        if (test.findings == 4) {
            // Still marked as changed: it must be checked again before it can go.
            EXPECT_EQ(c.result.get()->findings[0].readiness,
                      DeveloperFinding::Readiness::blocked(std::string(DeveloperScan::changedText)));
        }
    }
}

TEST(DeveloperControllerRecheck, ReleasedControllerStillGivesTheLockBack) {
    developer_testing::Harness h;
    CleanerFixture f(h);
    h.scanTo(f.result);
    h.controller().recheck(f.cache);
    ASSERT_TRUE(h.cleanup.busy.get());
    // The controller goes before the end of its recheck has been handled, so returning the lock
    // must not depend on the controller still being there.
    h.shared().reset();
    h.awaitJobs();
    EXPECT_FALSE(h.cleanup.busy.get());
}

TEST(DeveloperControllerOutcomes, CleanupOutcomesUpdateTheResultFromAnyScreen) {
    developer_testing::Harness h;
    CleanerFixture f(h);
    h.scanTo(f.result);
    auto& c = h.controller();
    // The log is not kept in this test, so it can be selected next to the cache and later lose its
    // selection to the outcome.
    c.setSelected(f.logs, true);
    ASSERT_EQ(c.selection.get(), (IdSet{f.cache.id(), f.logs.id()}));

    // A cancelled entry touches nothing.
    CleanupOutcome cancelled;
    cancelled.entries = {{f.cache.url, CleanupStatus::cancelled, "", 0}};
    // Sent straight through the coordinator without a call to the controller, as a cleanup begun
    // on another screen would arrive.
    h.cleanup.outcomes.notify(cancelled);
    EXPECT_FALSE(c.needsRescan.get());

    // The project's folder goes, the log was blocked: the project disappears, the log must be reviewed again.
    CleanupOutcome outcome;
    // The build folder was the project's only finding, so both entries for that project have to go
    // with it. The blocked log stays listed but loses its selection.
    outcome.entries = {{f.build.url, CleanupStatus::deleted, "", 900}, {f.logs.url, CleanupStatus::blocked, "", 0}};
    h.cleanup.outcomes.notify(outcome);
    EXPECT_TRUE(c.needsRescan.get());
    EXPECT_EQ(ids(c.result.get()->findings), (std::vector<std::string>{f.cache.id(), f.disk.id(), f.logs.id()}));
    EXPECT_TRUE(c.result.get()->projects.empty());
    EXPECT_FALSE(c.result.get()->findings[2].canClean());
    EXPECT_EQ(c.selection.get(), IdSet{f.cache.id()});
}

TEST(DeveloperControllerOutcomes, AHandOverOfAFindingNoLongerReadyIsRefusedAndDeselected) {
    developer_testing::Harness h;
    CleanerFixture f(h);
    DeveloperFinding notReady = blocked(f.cache, "A tool runs in this folder.");
    f.result.findings[0] = notReady;
    h.scanTo(f.result);
    auto& c = h.controller();
    // Set directly to create a stale state: a finding still selected although it is no longer
    // ready.
    c.selection.set({notReady.id()});
    c.clean({notReady});
    h.executor.runPending();
    ASSERT_TRUE(h.cleanup.lastOutcome.get());
    EXPECT_EQ(h.cleanup.lastOutcome.get()->entries.at(0).message, CleanupOutcome::notReadyText);
    EXPECT_TRUE(c.selection->empty());
    EXPECT_TRUE(c.needsRescan.get());
}

TEST(DeveloperControllerGroups, ToolAndProjectGroupsSearchAndOrder) {
    developer_testing::Harness h;
    CleanerFixture f(h);
    auto& c = h.controller();
    // Without a result every query answers with an empty list.
    EXPECT_TRUE(c.toolGroups("").empty() && c.projectGroups("").empty() && c.toolsWithNothingFound().empty() &&
                c.selectedFindings().empty());
    DeveloperFinding loose = finding(f.root + "/loose", 5, std::nullopt);
    DeveloperFinding sibling = finding(f.root + "/code/app/dist", 5000, DeveloperTool::node,
                                       DeveloperStorageKind::buildOutput, f.root + "/code/app");
    f.result.findings.push_back(loose);
    f.result.findings.push_back(sibling);
    h.scanTo(f.result);

    // Whole bytes order the tools, a managed disk included; a finding without a tool is in none.
    EXPECT_EQ(groupIDs(c.toolGroups("")), (std::vector<std::string>{"containers", "node", "python", "xcode"}));
    // The search ignores case and finds the tool by its title. Two spaces are a search like any
    // other and match nothing, while an empty text lists every group.
    EXPECT_EQ(groupIDs(c.toolGroups("NODE.JS")), (std::vector<std::string>{"node"}));
    EXPECT_EQ(groupIDs(c.toolGroups("  ")), std::vector<std::string>{});
    EXPECT_EQ(groupIDs(c.toolGroups("loose")), std::vector<std::string>{});

    // A project's findings sorted by size; a project whose name matches keeps all of them.
    const auto projects = c.projectGroups("");
    ASSERT_EQ(projects.size(), 2u);  // one folder listed twice
    // 5,000 bytes come before 900, although the larger folder was added to the result later.
    EXPECT_EQ(ids(projects[0].findings), (std::vector<std::string>{sibling.id(), f.build.id()}));
    EXPECT_EQ(ids(c.projectGroups("APP")[0].findings), ids(projects[0].findings));
    // Only a finding matches here, not the project's name, so the group is narrowed to that one.
    EXPECT_EQ(ids(c.projectGroups("node_modules")[0].findings), std::vector<std::string>{f.build.id()});
    EXPECT_TRUE(c.projectGroups("nothing").empty());

    EXPECT_EQ(c.commands(DeveloperTool::homebrew).size(), 1u);
    const auto nothing = c.toolsWithNothingFound();
    EXPECT_EQ(std::count(nothing.begin(), nothing.end(), DeveloperTool::homebrew), 0);
    EXPECT_EQ(std::count(nothing.begin(), nothing.end(), DeveloperTool::go), 1);
}

TEST(DeveloperControllerGroups, SelectionKeepsAndGroupStates) {
    developer_testing::Harness h;
    CleanerFixture f(h);
    DeveloperFinding third = finding(f.root + "/Library/Caches/pipenv", 7, DeveloperTool::python);
    f.result.findings.push_back(third);
    h.scanTo(f.result);
    auto& c = h.controller();
    // Mixes in the managed disk on purpose: the group's state must be worked out from the findings
    // that can be selected, or it could never be `all`.
    const std::vector<DeveloperFinding> python{f.cache, third, f.disk};

    // Both caches start selected; a managed finding can be neither selected nor deselected.
    EXPECT_EQ(c.selectionState(python), GroupSelection::all);
    c.setSelected(f.disk, true);
    EXPECT_FALSE(c.selection->contains(f.disk.id()));
    c.setSelected(third, false);
    EXPECT_EQ(c.selectionState(python), GroupSelection::some);
    c.setGroupSelected(python, true);
    EXPECT_EQ(c.selectionState(python), GroupSelection::all);

    // Kept wins over selected; selecting takes the keep back, deselecting never keeps.
    c.kept.set({third.id()});
    EXPECT_FALSE(c.isSelected(third));
    EXPECT_EQ(ids(c.selectedFindings()), (std::vector<std::string>{f.cache.id(), f.logs.id()}));
    c.setSelected(third, true);
    EXPECT_TRUE(c.kept->empty());
    c.setSelected(third, false);
    EXPECT_TRUE(c.kept->empty());
    c.setGroupSelected(python, false);
    EXPECT_EQ(c.selectionState(python), GroupSelection::none);
    // A group with nothing selectable answers none, not `all` for want of a counterexample.
    EXPECT_EQ(c.selectionState({f.disk}), GroupSelection::none);
}

TEST(DeveloperControllerCommands, ARunShowsItsOutputRecordsWhatItFreedAndAdvisesARescan) {
    auto gate = std::make_shared<CommandGate>();
    CleanupCoordinator::Providers providers;
    // Stands in for the real tool: the gate passes output on and holds the prepared result back
    // until it is opened or the run is stopped.
    providers.toolCommand = [gate](const DeveloperCommandAvailability& available, const FileURL&,
                                   const std::function<RunningProcessSnapshot()>&,
                                   const std::function<void(const std::string&)>& output, std::stop_token stop) {
        DeveloperCommandResult result;
        result.commandID = available.id();
        result.succeeded = true;
        result.message = "Finished.";
        result.output = "all of it";
        result.freedBytes = 1'000'000;
        return gate->run(output, stop, result);
    };
    developer_testing::Harness h(providers, gate);
    CleanerFixture f(h);
    h.scanTo(f.result);
    auto& c = h.controller();
    auto docker = f.result.commands[0];
    // The command measures the pip cache: once it ran, that finding is offered no more until checked again.
    docker.command.measuredPaths = {f.cache.id()};

    c.runCommand(docker);
    ASSERT_TRUE(c.commandRun.get());
    EXPECT_TRUE(c.commandRun.get()->isRunning());
    EXPECT_EQ(h.lock.label(), "Running tool prune\u2026");
    // A second command during the run is ignored, so the run shown keeps the first one's
    // identifier.
    c.runCommand(f.result.commands[1]);  // one at a time
    EXPECT_EQ(c.commandRun.get()->commandID, "docker.prune");
    c.dismissCommandResult();  // nothing while it runs
    ASSERT_TRUE(c.commandRun.get());

    // Only the end of a long output shows.
    ASSERT_TRUE(h.drainUntil([&] { return !std::get<std::string>(c.commandRun.get()->state).empty(); }));
    const std::string& shown = std::get<std::string>(c.commandRun.get()->state);
    EXPECT_EQ(shown.size(), DeveloperCommandRun::shownOutputLength);
    EXPECT_TRUE(shown.ends_with("end"));

    gate->open();
    ASSERT_TRUE(h.drainUntil([&] { return !c.commandRun.get()->isRunning(); }));
    EXPECT_EQ(c.commandRun.get()->finished()->message, "Finished.");
    // The finished run shows the output of the result, not the shortened text seen while it ran.
    EXPECT_EQ(c.commandRun.get()->finished()->output, "all of it");
    EXPECT_EQ(c.commandRun.get()->finished()->freed, 1'000'000);
    EXPECT_FALSE(h.cleanup.busy.get());
    EXPECT_FALSE(c.commandTask());
    EXPECT_TRUE(c.needsRescan.get());
    ASSERT_EQ(h.cleanup.history->size(), 1u);
    EXPECT_EQ(h.cleanup.history->front().bytes, 1'000'000);
    EXPECT_EQ(h.finishedStatuses(), (std::vector<std::string>{"succeeded"}));
    // The cache was not deleted, but its size may have changed under the command, so it is blocked
    // and deselected until it is checked again.
    EXPECT_EQ(c.result.get()->findings[0].readiness,
              DeveloperFinding::Readiness::blocked(std::string(DeveloperScan::changedText)));
    EXPECT_FALSE(c.selection->contains(f.cache.id()));

    c.dismissCommandResult();
    EXPECT_FALSE(c.commandRun.get());
}

TEST(DeveloperControllerCommands, StoppedRefusedAndFailingRuns) {
    auto gate = std::make_shared<CommandGate>();
    // Both flags are captured by reference and declared before the harness, so they are destroyed
    // after it and outlive any run it still holds.
    bool throwing = false;
    bool stoppedWhileChecking = false;
    CleanupCoordinator::Providers providers;
    providers.toolCommand = [gate, &throwing,
                             &stoppedWhileChecking](const DeveloperCommandAvailability& available, const FileURL&,
                                                    const std::function<RunningProcessSnapshot()>&,
                                                    const std::function<void(const std::string&)>& output,
                                                    std::stop_token stop) -> DeveloperCommandResult {
        if (throwing) throw std::runtime_error("Docker is not trusted here.");
        if (stoppedWhileChecking) throw CancellationError();
        DeveloperCommandResult result;
        result.commandID = available.id();
        result.message = "Stopped.";
        return gate->run(output, stop, result);
    };
    developer_testing::Harness h(providers, gate);
    auto& c = h.controller();
    const auto docker = command("docker.prune", DeveloperTool::containers);

    // Refused while the lock is held: nothing changes.
    {
        const auto token = h.cleanup.beginExternalOperation("Cleaning");
        c.runCommand(docker);
        EXPECT_FALSE(c.commandRun.get());
        h.cleanup.endExternalOperation(*token);
    }

    c.runCommand(docker);
    ASSERT_TRUE(c.commandTask());
    // A copied stop_source shares its stop state with the one it came from, so a request on the
    // copy reaches the running command.
    std::stop_source stop = *c.commandTask();
    stop.request_stop();
    ASSERT_TRUE(h.drainUntil([&] { return c.commandRun.get() && !c.commandRun.get()->isRunning(); }));
    EXPECT_EQ(c.commandRun.get()->finished()->message, "Stopped.");
    EXPECT_TRUE(h.cleanup.history->empty());
    EXPECT_FALSE(c.needsRescan.get()) << "no result to be out of date";

    // An exception from the tool's provider becomes the message of a finished, unsuccessful run;
    // telemetry records it as blocked, and the lock still goes back.
    throwing = true;
    c.runCommand(docker);
    ASSERT_TRUE(h.drainUntil([&] { return c.commandRun.get() && !c.commandRun.get()->isRunning(); }));
    EXPECT_EQ(*c.commandRun.get()->finished(),
              (DeveloperCommandRun::Finished{false, "Docker is not trusted here.", ""}));
    EXPECT_FALSE(h.cleanup.busy.get());
    EXPECT_EQ(h.finishedStatuses(), (std::vector<std::string>{"cancelled", "blocked"}));

    // Stopped while Docker's engine was being asked: a stop, and the tool never ran.
    throwing = false;
    stoppedWhileChecking = true;
    c.runCommand(docker);
    ASSERT_TRUE(h.drainUntil([&] { return c.commandRun.get() && !c.commandRun.get()->isRunning(); }));
    EXPECT_EQ(c.commandRun.get()->finished()->message,
              std::string(DeveloperCleanerController::commandStoppedBeforeStartText));
    EXPECT_FALSE(c.commandRun.get()->finished()->succeeded);
    EXPECT_FALSE(h.cleanup.busy.get());
    // Being stopped before the tool started counts as cancelled, like the first run; only the
    // message tells the two apart.
    EXPECT_EQ(h.finishedStatuses(), (std::vector<std::string>{"cancelled", "blocked", "cancelled"}));
}

}  // namespace
}  // namespace sorvel
