/*
 * Checks the junk measuring from request to result against real files in a scratch home folder, in
 * several tests against what du reports for the same paths. A test lays out files through
 * MeasuringHome, turns them into targets and a JunkMeasuringRequest, runs that through measure(),
 * and then reads the candidates, coverage, issues and performance records of the JunkScanResult.
 * JunkScanContext is where a test steps in: a replaced walk, identity read, clock, stop token,
 * gate or processor count makes a change, refusal or cancellation land at a known moment.
 * Callbacks catch what is reported while the run goes on. No state is shared between tests, but
 * the one that changes a file's owner needs the right to do so, and those that mount a file system
 * skip without that right.
 */
#include "MeasuringFixture.h"
#include "SorvelScanner/Junk/FolderCandidates.h"
#include "SorvelScanner/Junk/MeasuringUtilities.h"
#include "SorvelScanner/Junk/ScanDiagnosticReport.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"
#include "platform/CancellationError.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stop_token>
#include <thread>
#include <tuple>

namespace sorvel {
namespace {

using testing::candidateAt;
using testing::coverageAt;
using testing::duBytes;
using testing::MeasuringHome;
using testing::Recorded;

// The one call nearly all the tests go through. The defaults stand for a caller that listens to
// nothing and replaces nothing, so a test passes just the callbacks or context it is about.
JunkScanResult measure(const JunkMeasuringRequest& request, const JunkScanCallbacks& callbacks = {},
                       const JunkScanContext& context = {}) {
    return JunkMeasuring::measureJunkTargets(request, callbacks, context);
}

// A real tree copied into the cache: what the measuring counts is what du counts.
TEST(JunkMeasuringTest, ACopiedRealTreeMeasuresAsDuCountsIt) {
    MeasuringHome home;
    const char* source = std::getenv("SORVEL_SOURCE_DIR");
    // Without SORVEL_SOURCE_DIR the kernel headers are copied instead. One of the two trees has to
    // exist, since a failing cp ends the test at the ASSERT below.
    const std::string real = source ? std::string(source) + "/SorvelScanner" : "/usr/include/linux";
    const std::string copy = home.path("Library/Caches/RealCopy");
    // The -a keeps links, owners and times as they are, so the copy has the mix of entries a real
    // tree has and not just plain files.
    ASSERT_EQ(std::system(("cp -a " + testing::shellQuoted(real) + " " + testing::shellQuoted(copy)).c_str()), 0);

    const JunkScanResult result = measure(home.request({home.cache("RealCopy")}));
    ASSERT_EQ(result.candidates.size(), 1u);
    const JunkCandidate& candidate = result.candidates[0];
    EXPECT_EQ(result.measuredBytes, duBytes({copy}));
    EXPECT_EQ(candidate.bytes, duBytes({copy}));
    EXPECT_EQ(candidate.logicalBytes, candidate.reviewedItem->logicalBytes());
    EXPECT_TRUE(candidate.canReview);
    EXPECT_TRUE(candidate.recognizedJunk);
    // find prints one line for the starting folder and one for each entry below it, so the
    // inventory must hold the folder itself as well. A folder with two files in it would count 3.
    EXPECT_EQ(candidate.reviewedItem->inventory().size(),
              static_cast<size_t>(testing::leadingNumber(testing::commandOutput("find " + copy + " | wc -l"))));
    EXPECT_EQ(result.coverage.back().detail, "Junk location measured.");
    EXPECT_EQ(result.scannedLocations, 1);
}

TEST(JunkMeasuringTest, HardLinksAcrossTwoTargetsCountOnceAndAreReportedShared) {
    MeasuringHome home;
    // This file has one name in each target, while inner-a and inner-b below are two names inside
    // the same target. The two pairs tell apart links that leave a location from links that stay
    // in it.
    home.file("Library/Caches/One/shared.bin", 20000);
    home.file("Library/Caches/One/own.bin", 5000);
    home.hardLink("Library/Caches/One/shared.bin", "Library/Caches/Two/shared.bin");
    home.file("Library/Caches/Two/other.bin", 3000);
    home.file("Library/Caches/Two/inner-a", 9000);
    home.hardLink("Library/Caches/Two/inner-a", "Library/Caches/Two/inner-b");

    // The order of the targets decides who is charged: One comes first and carries the shared
    // file's blocks, so Two finds that object already counted. du, given both paths in one call,
    // also counts a linked file once.
    const JunkScanResult result = measure(home.request({home.cache("One"), home.cache("Two")}));
    EXPECT_EQ(result.measuredBytes, duBytes({home.path("Library/Caches/One"), home.path("Library/Caches/Two")}));
    const JunkCandidate* one = candidateAt(result, home.path("Library/Caches/One"));
    const JunkCandidate* two = candidateAt(result, home.path("Library/Caches/Two"));
    ASSERT_TRUE(one && two);
    // The per-candidate bytes have to add up to the total. If both folders were charged for
    // shared.bin, this sum would exceed the total by that file's blocks.
    EXPECT_EQ(one->bytes + two->bytes, *result.measuredBytes);
    const int64_t sharedAllocated = duBytes({home.path("Library/Caches/One/shared.bin")});
    EXPECT_EQ(one->sharedBytes, sharedAllocated);  // its other name lies outside
    // Removing One alone would not free shared.bin, because its name in Two keeps the blocks in
    // use. The estimate therefore leaves those blocks out.
    EXPECT_EQ(one->reclaimableEstimate(), one->bytes - sharedAllocated);
    EXPECT_EQ(two->sharedBytes, 0);  // counted already, and the inner pair has both names inside
}

TEST(JunkMeasuringTest, SingleFiles) {
    MeasuringHome home;
    home.file("Library/Caches/one-byte", 1);
    home.file("Library/Caches/linked-twice", 700);
    home.hardLink("Library/Caches/linked-twice", "Library/Caches/linked-twice-2");
    // The link leads to an existing folder outside the home, so following it would bring in
    // foreign content and not merely fail.
    ASSERT_EQ(::symlink("/tmp", home.path("Library/Caches/link").c_str()), 0);
    auto file = [&](const std::string& name) {
        return JunkScanTarget(home.url("Library/Caches/" + name, false), JunkCategory::applications, name, {}, {},
                              "Cache file", std::nullopt, true);
    };
    // Five targets go in: one file twice, both names of a linked file, and a symbolic link. The
    // repeats still become candidates, with zero bytes, while the link becomes none, which gives
    // the 4 candidates expected below.
    const JunkScanResult result = measure(
        home.request({file("one-byte"), file("one-byte"), file("linked-twice"), file("linked-twice-2"), file("link")}));

    ASSERT_EQ(result.candidates.size(), 4u);
    const JunkCandidate& first = result.candidates[0];
    EXPECT_EQ(first.bytes, duBytes({home.path("Library/Caches/one-byte")}));
    EXPECT_EQ(first.logicalBytes, 1);
    EXPECT_TRUE(first.canReview);
    ASSERT_TRUE(first.reviewedItem);
    EXPECT_EQ(first.reviewedItem->inventory().size(), 1u);
    EXPECT_EQ(first.reviewedItem->reason(), "Cache file");
    // The same object again, and the second name of a linked file, count nothing more.
    int zero = 0;
    for (const JunkCandidate& candidate : result.candidates) zero += candidate.bytes == 0;
    // The two zeros are the second one-byte target and linked-twice-2. Both targets still count as
    // scanned locations, so 4 are scanned although only two distinct objects were charged.
    EXPECT_EQ(zero, 2);
    const JunkCandidate* linked = candidateAt(result, home.path("Library/Caches/linked-twice"));
    ASSERT_TRUE(linked);
    // For a single file the location is just that one name, so its other name lies outside and the
    // whole size is shared.
    EXPECT_EQ(linked->sharedBytes, linked->bytes);
    EXPECT_EQ(result.scannedLocations, 4);
    EXPECT_EQ(coverageAt(result, home.path("Library/Caches/link"))->detail,
              "Linked or special entry retained without following its target.");
    EXPECT_EQ(result.issues,
              std::vector<std::string>{"Skipped linked or special item: " + home.path("Library/Caches/link")});
    // Timing is kept for each of the five targets, the refused link included, whose record has 0
    // entries. The number of records can therefore be larger than scannedLocations.
    ASSERT_EQ(result.performance.locations.size(), 5u);
    EXPECT_EQ(result.performance.locations[0].entries, 1);
    EXPECT_EQ(result.performance.locations[4].entries, 0);
}

// Single files are measured side by side when there are processors for it: the result is the one the run gets
// measuring them one after another, across batches, for every kind of file, refusal and block.
TEST(JunkMeasuringTest, SingleFilesSideBySideAgreeWithOneAfterAnother) {
    MeasuringHome home;
    std::vector<JunkScanTarget> targets;
    auto file = [&](const std::string& relative, std::set<std::string> owners = {},
                    std::set<std::string> processes = {}, std::optional<std::string> guidance = std::nullopt,
                    JunkCategory category = JunkCategory::user) {
        // The last argument is true just for paths under Library/Caches, so the log files and the
        // developer file run with it false and both settings meet in the same run.
        return JunkScanTarget(home.url(relative, false), category, "owner of " + relative, std::move(owners),
                              std::move(processes), "Evidence " + relative, std::move(guidance),
                              relative.starts_with("Library/Caches"));
    };
    for (int i = 0; i < 300; ++i) {
        const std::string name = "Library/Logs/run-" + std::to_string(i) + ".log";
        // Sizes run from 100 to 400 bytes in seven steps, so many files tie in size. The
        // comparison by index further down would then show any difference in how ties are ordered.
        home.file(name, 100 + 50 * static_cast<size_t>(i % 7));
        targets.push_back(file(name));
    }
    home.file("Library/Caches/linked", 9000);
    home.hardLink("Library/Caches/linked", "Library/Caches/linked-2");
    home.file("Library/Caches/uv/wheel.whl", 3000);
    home.hardLink("Library/Caches/uv/wheel.whl", "Library/Caches/uv/wheel-2.whl");
    for (const char* name :
         {"Caches/owned", "Caches/tooled", "Caches/guided", "Caches/kept", "Caches/folder/x", "Developer/tool.cache"})
        home.file(std::string("Library/") + name, 10);
    ASSERT_EQ(::symlink("/tmp", home.path("Library/Caches/link").c_str()), 0);
    JunkScanTarget developer = file("Library/Developer/tool.cache", {}, {}, std::nullopt, JunkCategory::developer);
    developer.developerLocation = true;
    const std::vector<JunkScanTarget> tricky = {
        file("Library/Logs/run-3.log"),  // again, across a batch: counted once
        file("Library/Caches/linked"),
        file("Library/Caches/linked-2"),
        file("Library/Caches/uv/wheel.whl"),
        file("Library/Caches/owned", {"com.example.owner"}),
        file("Library/Caches/tooled", {}, {"node"}),
        file("Library/Caches/guided", {}, {}, std::string("Use the app to clear it.")),
        file("Library/Caches/kept"),
        file("Library/Caches/link"),
        file("Library/Caches/missing"),
        JunkScanTarget(home.url("Library/Caches/folder"), JunkCategory::user, "f", {}, {}, "Folder", std::nullopt,
                       true),
        developer,
        file("Library/Caches/owned", {}, {}, std::nullopt, JunkCategory::browser),
    };
    // The positions are 7, 27, 47 and so on up to 247. Each insert lands behind the earlier ones
    // and does not shift them, which leaves 19 logs between neighbouring special targets. The
    // repeated run-3.log ends up at index 7, behind its first appearance at index 3.
    for (size_t i = 0; i < tricky.size(); ++i)
        targets.insert(targets.begin() + static_cast<std::ptrdiff_t>(20 * i + 7), tricky[i]);
    JunkMeasuringRequest request = home.request(targets);
    // Drops the last special target, the second mention of Library/Caches/owned, from the
    // measuring. It would otherwise be an eleventh special location in the count at the end of the
    // test.
    request.categories.erase(JunkCategory::browser);
    request.runningBundleIDs = {"com.example.owner"};
    // The false marks the process list as incomplete. That is what blocks the target naming node,
    // although node is not in the list.
    request.runningProcesses = RunningProcessSnapshot{{"zsh"}, false};
    request.exclusions = {home.path("Library/Caches/kept")};

    // The processor count is the one thing that differs between runs. With 1 the files are read
    // one after another, and that result is the reference for 2 and 4.
    auto measured = [&](std::int64_t processors) {
        JunkScanContext context;
        context.activeProcessors = processors;
        return measure(request, {}, context);
    };
    const JunkScanResult alone = measured(1);
    for (std::int64_t processors : {2, 4}) {
        SCOPED_TRACE(processors);
        const std::size_t descriptors = testing::openDescriptorCount();
        const JunkScanResult sideBySide = measured(processors);
        EXPECT_EQ(testing::openDescriptorCount(), descriptors);  // every reader's kept folder is closed with the run
        EXPECT_EQ(sideBySide.measuredBytes, alone.measuredBytes);
        EXPECT_EQ(sideBySide.scannedLocations, alone.scannedLocations);
        // Issues are compared as a list, so their order has to agree as well as their text.
        // Results from parallel readers must therefore be put back into location order before they
        // are recorded.
        EXPECT_EQ(sideBySide.issues, alone.issues);
        EXPECT_EQ(sideBySide.countedObjects.size(), alone.countedObjects.size());
        ASSERT_EQ(sideBySide.coverage.size(), alone.coverage.size());
        for (size_t i = 0; i < alone.coverage.size(); ++i) {
            EXPECT_EQ(sideBySide.coverage[i].url, alone.coverage[i].url);
            EXPECT_EQ(sideBySide.coverage[i].state, alone.coverage[i].state);
            EXPECT_EQ(sideBySide.coverage[i].detail, alone.coverage[i].detail);
        }
        ASSERT_EQ(sideBySide.performance.locations.size(), alone.performance.locations.size());
        for (size_t i = 0; i < alone.performance.locations.size(); ++i) {
            EXPECT_EQ(sideBySide.performance.locations[i].category, alone.performance.locations[i].category);
            EXPECT_EQ(sideBySide.performance.locations[i].entries, alone.performance.locations[i].entries);
        }
        ASSERT_EQ(sideBySide.candidates.size(), alone.candidates.size());
        for (size_t i = 0; i < alone.candidates.size(); ++i) {
            const JunkCandidate& a = alone.candidates[i];
            const JunkCandidate& b = sideBySide.candidates[i];
            SCOPED_TRACE(a.url.path);
            EXPECT_EQ(b.url, a.url);
            EXPECT_EQ(b.identity, a.identity);
            // Which of two linked names is charged depends on the order of counting. Had linked-2
            // been charged ahead of linked in a parallel run, the totals would still agree and
            // only this comparison by candidate would fail.
            EXPECT_EQ(std::tie(b.bytes, b.logicalBytes, b.sharedBytes),
                      std::tie(a.bytes, a.logicalBytes, a.sharedBytes));
            EXPECT_EQ(std::tie(b.canReview, b.recognizedJunk, b.scanPartial, b.cacheCleanup, b.developerLocation),
                      std::tie(a.canReview, a.recognizedJunk, a.scanPartial, a.cacheCleanup, a.developerLocation));
            EXPECT_EQ(b.blockReason, a.blockReason);
            EXPECT_EQ(std::tie(b.appsToQuit, b.toolsToClose, b.runningOwnerBundleIDs),
                      std::tie(a.appsToQuit, a.toolsToClose, a.runningOwnerBundleIDs));
            // Compares presence too: a file blocked in one run and reviewable in the other would
            // differ here even if its sizes agree.
            EXPECT_EQ(b.reviewedItem, a.reviewedItem);
            EXPECT_EQ(b.scanVolumeID, a.scanVolumeID);
            EXPECT_EQ(std::tie(b.owner, b.evidence, b.ownerBundleID), std::tie(a.owner, a.evidence, a.ownerBundleID));
            // Blocked candidates need their recheck target just as reviewable ones do, so its
            // absence in either run ends the test before the pointers are followed.
            ASSERT_TRUE(a.recheckTarget && b.recheckTarget);
            EXPECT_EQ(b.recheckTarget->url(), a.recheckTarget->url());
        }
    }
    // The table holds what it means to: each kind of file met its own rule.
    EXPECT_EQ(candidateAt(alone, home.path("Library/Caches/uv/wheel.whl"))->blockReason,
              "Hard-linked files are inspection-only; their space is shared.");
    EXPECT_EQ(candidateAt(alone, home.path("Library/Caches/owned"))->blockReason,
              "Quit the owning application and rescan before cleanup.");
    EXPECT_EQ(candidateAt(alone, home.path("Library/Caches/tooled"))->blockReason,
              "Running-tool checks are incomplete. Close build and package tools, then rescan.");
    EXPECT_EQ(candidateAt(alone, home.path("Library/Caches/guided"))->blockReason, "Use the app to clear it.");
    // An excluded file that is itself the target still shows up as a candidate; the exclusion
    // takes away the review, not the entry.
    EXPECT_FALSE(candidateAt(alone, home.path("Library/Caches/kept"))->canReview);
    EXPECT_TRUE(candidateAt(alone, home.path("Library/Developer/tool.cache"))->developerLocation);
    EXPECT_EQ(candidateAt(alone, home.path("Library/Caches/linked-2"))->bytes, 0);
    EXPECT_EQ(coverageAt(alone, home.path("Library/Caches/missing"))->state, CoverageState::unavailable);
    // Ten of the special targets count: thirteen less the browser one, which is not measured at
    // all, the symbolic link, which is refused, and the missing file, which is unavailable. The
    // repeated log and the second linked name count although they add no bytes.
    EXPECT_EQ(alone.scannedLocations, 300 + 10);
}

// Files in another app's data, whose reads the gate guards one by one: the read it gives up on first, and so the
// place it reports, is the first such file in location order, also when single files are read side by side.
TEST(JunkMeasuringTest, TheGateGivesUpOnProtectedFilesInLocationOrder) {
    MeasuringHome home;
    std::vector<JunkScanTarget> targets;
    const auto add = [&](const std::string& relative) {
        home.file(relative, 10);
        targets.emplace_back(home.url(relative, false), JunkCategory::user, "", std::set<std::string>{},
                             std::set<std::string>{}, "Log", std::nullopt, false);
        return home.path(relative);
    };
    // Answered in time but slowly, ahead of the first that never answers.
    for (int i = 0; i < 15; ++i) add("Library/Containers/com.example.slow/Data/" + std::to_string(i) + ".log");
    const std::string first = add("Library/Containers/com.example.first/Data/a.log");
    add("Library/Containers/com.example.second/Data/b.log");

    for (std::int64_t processors : {1, 4}) {
        SCOPED_TRACE(processors);
        // What a waiting hook and the test share. The hook holds it through a shared pointer
        // because a read the gate has given up on may still be inside the hook when the test moves
        // on.
        struct Unanswered {
            std::mutex lock;
            std::condition_variable released;
            bool done = false;
        };
        auto unanswered = std::make_shared<Unanswered>();
        const auto hook = [unanswered](const FileURL& url) {
            if (url.path.find("com.example.slow") != std::string::npos) {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                return;
            }
            std::unique_lock guard(unanswered->lock);
            // The predicate covers both a wakeup without a release and a release that came before
            // the wait began. The five seconds are far beyond the gate's limits, yet they let a
            // stuck read end by itself if nobody releases it.
            unanswered->released.wait_for(guard, std::chrono::seconds(5), [&] { return unanswered->done; });
        };
        using Seconds = ProtectedDataGate::Seconds;
        ProtectedDataGate gate(home.home(), Seconds(0.25), hook, nullptr, Seconds(0.25), {}, Seconds(0.25),
                               GuardedReadIntervals{Seconds(0.005), Seconds(0.01)});
        JunkScanContext context;
        context.gate = &gate;
        context.activeProcessors = processors;
        const JunkScanResult result = measure(home.request(targets), {}, context);
        {
            std::lock_guard guard(unanswered->lock);
            // Set under the lock so that a hook between checking the flag and going to sleep can't
            // miss the change. The release comes ahead of the ASSERT below, which leaves the test
            // on failure and would otherwise keep the hooks waiting.
            unanswered->done = true;
        }
        unanswered->released.notify_all();

        const std::vector<ProtectedDataSkip> skips = gate.skips();
        // Both the first and the second app's files would go unanswered, but one skip is expected,
        // and it has to name the first. With four processors the second file may be tried at the
        // same time, and its giving up must not be reported in place of the first.
        ASSERT_EQ(skips.size(), 1u);
        EXPECT_EQ(skips[0].url.path, first);
        EXPECT_EQ(result.scannedLocations, 15);  // every file ahead of it was measured
    }
}

TEST(JunkMeasuringTest, AllocatedSizeNeedsTheSameIdentity) {
    MeasuringHome home;
    const std::string path = home.file("Library/Caches/f", 1);
    const FileIdentity identity = FileIdentity::read(FileURL(path));
    // withParent hands over the parent folder's descriptor and the last name of the path, so the
    // size is read relative to that folder and not by walking the full path again.
    const int64_t size = FileIdentity::withParent(FileURL(path), [&](int parent, const std::string& name) {
        return JunkMeasuring::allocatedSizeIfUnchanged(parent, name, identity);
    });
    EXPECT_EQ(size, duBytes({path}));
    FileIdentity moved = identity;
    // One nanosecond in the modification time is enough to make it another file. The size must
    // then be refused with an error, not returned for an object nobody identified.
    moved.modifiedNanoseconds += 1;
    EXPECT_THROW(FileIdentity::withParent(FileURL(path),
                                          [&](int parent, const std::string& name) {
                                              return JunkMeasuring::allocatedSizeIfUnchanged(parent, name, moved);
                                          }),
                 IdentityError);
}

TEST(JunkMeasuringTest, AFileReplacedBeforeItsSizeIsReadIsNotMeasured) {
    MeasuringHome home;
    const std::string path = home.file("Library/Caches/f", 10);
    JunkScanContext context;
    context.readIdentity = [&](const FileURL& url) {
        // The identity has to be read before the file is replaced, so that the run holds the old
        // file's identity while the new one lies at the path. The other order would hand over a
        // matching identity and the test would show nothing.
        FileIdentity identity = FileIdentity::read(url);
        if (url.path == path) {
            ::unlink(path.c_str());
            // The same name and the same 10 bytes, so neither path nor size gives the exchange
            // away and the identity alone can.
            home.file("Library/Caches/f", 10);
        }
        return identity;
    };
    const JunkScanResult result = measure(home.request({JunkScanTarget(FileURL(path), JunkCategory::applications, "f",
                                                                       {}, {}, "Cache file", std::nullopt, true)}),
                                          {}, context);
    EXPECT_TRUE(result.candidates.empty());
    EXPECT_EQ(result.coverage.back().detail, "This location could not be read. Check access and scan again.");
    EXPECT_EQ(result.issues.back(), "Not measured: " + path + " \u2014 " + IdentityError::unavailable().what());
    EXPECT_EQ(result.scannedLocations, 0);
}

TEST(JunkMeasuringTest, OrderOfWorkCategoriesAndDiscoveryIssues) {
    MeasuringHome home;
    for (const char* name : {"u1", "a1", "u2", "b1"}) home.file(std::string("Library/Caches/") + name + "/x");
    // The targets come in the order user, applications, user, browser. The measuring goes category
    // by category with applications ahead of user, and keeps request order within a category.
    JunkMeasuringRequest request = home.request({home.cache("u1", {}, {}, {}, JunkCategory::user), home.cache("a1"),
                                                 home.cache("u2", {}, {}, {}, JunkCategory::user),
                                                 home.cache("b1", {}, {}, {}, JunkCategory::browser)});
    request.categories = {JunkCategory::user, JunkCategory::applications};
    // The partial entry has to turn into an issue, and ahead of those from the measuring itself.
    // Its text is the path, a dash and the detail.
    request.discoveryCoverage = {ScanCoverage(FileURL("/p"), CoverageState::partial, "d"),
                                 ScanCoverage(FileURL("/q"), CoverageState::measured, "fine")};
    const JunkScanResult result = measure(request);
    std::vector<std::string> order;
    for (const auto& location : result.performance.locations) order.push_back(location.category);
    EXPECT_EQ(order, (std::vector<std::string>{"applications", "user", "user"}));
    EXPECT_EQ(result.issues.front(), "/p \u2014 d");
    EXPECT_EQ(result.discoveredRoots.size(), 4u);  // the unmeasured browser target too
    EXPECT_EQ(coverageAt(result, home.path("Library/Caches/b1")), nullptr);
    // Two entries were handed in from discovery and three locations were measured. The browser
    // folder has no entry, since its category was not asked for.
    EXPECT_EQ(result.coverage.size(), 5u);
}

TEST(JunkMeasuringTest, NoTargets) {
    MeasuringHome home;
    Recorded recorded;
    const JunkScanResult result = measure(home.request({}), recorded.callbacks());
    EXPECT_TRUE(result.candidates.empty());
    // An empty run has a measured total of zero, which is not the same as having no total:
    // measuredBytes is optional and must be set here.
    EXPECT_EQ(result.measuredBytes, 0);
    EXPECT_EQ(result.scannedLocations, 0);
    ASSERT_EQ(recorded.previews.size(), 1u);
    EXPECT_EQ(recorded.previews[0].activeCategory, std::nullopt);
    // Even with nothing to measure one preview is sent, and the result in it is marked unfinished,
    // because it goes out before the run returns its final one.
    EXPECT_TRUE(recorded.previews[0].completedResult->unfinished);
    // The same frame of events surrounds every run that completes here: a count of files, the
    // start of measuring with its total, and finishing last. With no targets nothing comes between
    // them.
    ASSERT_EQ(recorded.timing.size(), 3u);
    EXPECT_EQ(recorded.timing[0], ScanTimingProgress::files(0));
    EXPECT_EQ(recorded.timing[1].kind, ScanTimingProgress::Case::measuring);
    EXPECT_EQ(recorded.timing[1].total, 0);
    EXPECT_EQ(recorded.timing[2], ScanTimingProgress::finishing());
}

TEST(JunkMeasuringTest, CandidatesComeLargestFirstKeepingTheirOrder) {
    // One long cycle of moves; and short cycles beside candidates already in place.
    const struct {
        std::vector<int64_t> sizes;
        std::vector<std::string> owners;
    } cases[] = {
        {{10, 30, 10, 20}, {"1", "3", "0", "2"}},
        {{5, 40, 30, 20, 10, 40}, {"1", "5", "2", "3", "4", "0"}},
    };
    for (const auto& c : cases) {
        std::vector<JunkCandidate> candidates(c.sizes.size());
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            candidates[i].bytes = c.sizes[i];
            candidates[i].owner = std::to_string(i);
        }
        JunkMeasuring::sortCandidatesBySize(candidates);
        std::vector<std::string> owners;
        for (const auto& candidate : candidates) owners.push_back(candidate.owner);
        EXPECT_EQ(owners, c.owners);
    }
}

TEST(JunkMeasuringTest, Utilities) {
    EXPECT_EQ(JunkMeasuring::runningTools({"node", "Xcode"}, {"node"}), std::set<std::string>{"node"});
    EXPECT_TRUE(JunkMeasuring::runningTools({"node", "Xcode"}, {}).empty());
    // A running python3.12 matches the listed python3, and the answer is the name of the running
    // process, not the listed one. A user told to close a tool thus sees the name that is really
    // running.
    EXPECT_EQ(JunkMeasuring::runningTools({"python3.12"}, {"python3"}), std::set<std::string>{"python3.12"});

    ScanPerformance performance;
    int64_t files = 100;
    // The location took 12.0 - 10.0 = 2 seconds, of which 1.5 are passed in as already accounted
    // for, so 0.5 remain as checking time. The file count grows by the 7 entries.
    JunkMeasuring::recordLocationTiming(JunkCategory::browser, 7, 1.5, 10.0, 12.0, performance, files);
    // Here 3.0 seconds are passed in for a span of 2. The difference would be -1 and is held at 0.
    // One more entry brings the count to 108.
    JunkMeasuring::recordLocationTiming(JunkCategory::user, 1, 3.0, 10.0, 12.0, performance, files);
    EXPECT_EQ(performance.locations[0], (ScanPerformance::Location{"browser", 7, 1.5, 0.5}));
    EXPECT_EQ(performance.locations[1].checkingSeconds, 0);
    EXPECT_EQ(files, 108);

    const FileURL node("/Users/a/Library/Caches/App", true);
    // The question is whether the folder holds the excluded path, not the reverse, and a folder
    // holds itself. AppX below shares the leading characters but is a sibling, so the match has to
    // end at a path separator.
    EXPECT_TRUE(JunkMeasuring::holdsExcludedPath({"/Users/a/Library/Caches/App/Keep"}, node));
    EXPECT_TRUE(JunkMeasuring::holdsExcludedPath({"/Users/a/Library/Caches/App"}, node));
    EXPECT_FALSE(JunkMeasuring::holdsExcludedPath({"/Users/a/Library/Caches/AppX"}, node));
    // Case is kept on this platform's file systems: another spelling is another folder.
    EXPECT_FALSE(JunkMeasuring::holdsExcludedPath({"/users/a/library/caches/app/Keep"}, node));
    // The root already ends in a separator. Adding another before comparing would look for "//"
    // and miss every path below it.
    EXPECT_TRUE(JunkMeasuring::holdsExcludedPath({"/x"}, FileURL("/", true)));

    const std::vector<JunkScanTarget> targets = {
        JunkScanTarget(FileURL("/a"), JunkCategory::user, "", {}, {}, "", std::nullopt, false),
        JunkScanTarget(FileURL("/b"), JunkCategory::system, "", {}, {}, "", std::nullopt, false),
        JunkScanTarget(FileURL("/c"), JunkCategory::user, "", {}, {}, "", std::nullopt, false)};
    // Picks one category and keeps the given order, so /a comes before /c. The measuring order
    // within a category relies on this.
    const auto users = JunkMeasuring::targets(targets, JunkCategory::user);
    ASSERT_EQ(users.size(), 2u);
    EXPECT_EQ(users[1].url().path, "/c");
}

// Folder candidates: one for a clean folder, splits around refused or incomplete content, one blocked
// candidate where the target or the running apps and tools decide.
TEST(FolderMeasuringTest, ACleanFolderIsOneReviewableCandidate) {
    MeasuringHome home;
    home.file("Library/Caches/App/a/1", 5000);
    home.file("Library/Caches/App/b", 100);
    const JunkScanResult result = measure(home.request({home.cache("App", {"org.app"})}));
    ASSERT_EQ(result.candidates.size(), 1u);
    const JunkCandidate& c = result.candidates[0];
    EXPECT_TRUE(c.canReview);
    EXPECT_TRUE(c.recognizedJunk);
    EXPECT_FALSE(c.blockReason);
    EXPECT_TRUE(c.cacheCleanup);
    EXPECT_EQ(c.ownerBundleID, "org.app");
    EXPECT_EQ(c.evidence, "Cache of App");
    ASSERT_TRUE(c.reviewedItem);
    // Four entries: App itself, the folder a, the file a/1 and the file b. The logical size
    // further down counts the two files only, 5000 + 100 = 5100, without the folders' own sizes.
    EXPECT_EQ(c.reviewedItem->inventory().size(), 4u);
    EXPECT_EQ(c.reviewedItem->volumeID(), c.scanVolumeID);
    ASSERT_TRUE(c.recheckTarget);
    EXPECT_EQ(c.recheckTarget->url().path, c.url.path);
    EXPECT_EQ(c.logicalBytes, 5100);
}

TEST(FolderMeasuringTest, RunningOwnersToolsAndIncompleteProcessLists) {
    // One row of running apps and processes with the outcome it must give. The target is the same
    // in each row, owned by org.app and naming node as its tool, except for the guidance.
    struct Case {
        const char* name;
        std::set<std::string> runningApps;
        std::set<std::string> processNames;
        bool processListComplete;
        std::optional<std::string> guidance;
        bool canReview;
        std::optional<std::string> reason;
        std::set<std::string> appsToQuit, toolsToClose;
    };
    const std::vector<Case> cases = {
        {"owner runs",
         {"org.app"},
         {},
         true,
         {},
         false,
         "Quit the owning application and rescan before cleanup.",
         {"org.app"},
         {}},
        {"owner and tool run",
         {"org.app"},
         {"node"},
         true,
         {},
         false,
         "Quit the owning apps and close build or package tools, then rescan.",
         {"org.app"},
         {"node"}},
        {"tool runs",
         {},
         {"node", "bash"},
         true,
         {},
         false,
         "Close build or package tools and rescan before cleanup.",
         {},
         {"node"}},
        {"process list incomplete",
         {},
         {},
         false,
         {},
         false,
         "Running-tool checks are incomplete. Close build and package tools, then rescan.",
         {},
         {}},
        {"guidance", {"org.app"}, {"node"}, true, "Use the app.", false, "Use the app.", {}, {}},
        {"nothing runs", {"org.other"}, {"bash"}, true, {}, true, std::nullopt, {}, {}},
    };
    MeasuringHome home;
    home.file("Library/Caches/App/x", 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JunkMeasuringRequest request = home.request({home.cache("App", {"org.app"}, {"node"}, c.guidance)});
        request.runningBundleIDs = c.runningApps;
        request.runningProcesses = RunningProcessSnapshot{c.processNames, c.processListComplete};
        const JunkScanResult result = measure(request);
        // Where the owner, a tool or guidance blocks the target, that holds for the whole folder,
        // so there is one candidate and no split into its contents.
        ASSERT_EQ(result.candidates.size(), 1u);
        const JunkCandidate& candidate = result.candidates[0];
        EXPECT_EQ(candidate.canReview, c.canReview);
        EXPECT_EQ(candidate.blockReason, c.reason);
        EXPECT_EQ(candidate.appsToQuit, c.appsToQuit);
        EXPECT_EQ(candidate.toolsToClose, c.toolsToClose);
        EXPECT_EQ(candidate.reviewedItem.has_value(), c.canReview);
        // Running apps and tools block for the moment and leave the folder recognized as junk.
        // Guidance takes that away as well.
        EXPECT_EQ(candidate.recognizedJunk, !c.guidance);
        EXPECT_EQ(candidate.runningOwnerBundleIDs.contains("org.app"), c.runningApps.contains("org.app"));
    }
}

TEST(FolderMeasuringTest, RefusedContentSplitsTheFolder) {
    MeasuringHome home;
    home.file("Library/Caches/F/a/x", 100);
    home.file("Library/Caches/F/a/y", 100);
    home.file("Library/Caches/F/b/z", 100);
    // A foreign owner makes this one file refused while its neighbours stay eligible. Changing the
    // owner needs the right to do so, and the test stops here without it.
    ASSERT_EQ(::chown(home.path("Library/Caches/F/a/x").c_str(), 4242, 4242), 0);
    const std::string refusal = "Ownership, file type, or filesystem flags prevent a reviewed action.";

    for (bool atomic : {false, true}) {
        SCOPED_TRACE(atomic ? "atomic" : "split");
        JunkScanTarget target = home.cache("F");
        // An atomic target is taken whole or not at all. The single refused file then blocks the
        // entire folder under the file's own reason.
        target.atomic = atomic;
        const JunkScanResult result = measure(home.request({target}));
        EXPECT_EQ(result.coverage.back().detail,
                  "Measured; blocked contents are retained separately from eligible siblings.");
        if (atomic) {
            ASSERT_EQ(result.candidates.size(), 1u);
            EXPECT_FALSE(result.candidates[0].canReview);
            EXPECT_EQ(result.candidates[0].blockReason, refusal);
            EXPECT_FALSE(result.candidates[0].recognizedJunk);
            continue;
        }
        std::set<std::string> offered, blocked;
        for (const JunkCandidate& c : result.candidates) {
            const std::string relative = c.url.path.substr(home.path("Library/Caches/F").size());
            (c.canReview ? offered : blocked).insert(relative);
            if (!c.canReview) {
                EXPECT_EQ(c.blockReason, refusal);
                EXPECT_FALSE(c.recognizedJunk);
                EXPECT_FALSE(c.reviewedItem);
            }
        }
        // The split goes only as deep as it must. Folder a holds the refused file, so it is opened
        // up and y is offered alone; b holds nothing refused and is offered as one folder, not as
        // b/z.
        EXPECT_EQ(offered, (std::set<std::string>{"/a/y", "/b"}));
        EXPECT_EQ(blocked, std::set<std::string>{"/a/x"});
    }
}

TEST(FolderMeasuringTest, IncompleteContentIsSplitUnlessTheOwnerRuns) {
    MeasuringHome home;
    home.dir("Library/Caches/F/u");  // unreadable: nothing listed inside
    home.file("Library/Caches/F/v", 100);
    home.dir("Library/Caches/F/empty");
    const std::string unreadable = home.path("Library/Caches/F/u");
    JunkScanContext context;
    context.walkFolder = testing::changedWalk([&](const std::string& path, FileFlags& flags, auto&) {
        // The flag is set on the walked node and the folder on disk stays as it is, so the result
        // does not depend on the rights the test runs with.
        if (path == unreadable) flags.insert(FileFlags::unreadable);
    });
    const std::string partial =
        "Partial scan: some files changed or could not be read. Rescan to finish checking this location.";
    {
        const JunkScanResult result = measure(home.request({home.cache("F", {"org.app"})}), {}, context);
        const JunkCandidate* u = candidateAt(result, unreadable);
        ASSERT_TRUE(u);
        EXPECT_TRUE(u->scanPartial);
        EXPECT_FALSE(u->canReview);
        EXPECT_EQ(u->blockReason, partial);
        // Incomplete content stays recognized as junk, unlike refused content: a new scan may
        // still finish it.
        EXPECT_TRUE(u->recognizedJunk);
        EXPECT_TRUE(candidateAt(result, home.path("Library/Caches/F/v"))->canReview);
        const JunkCandidate* empty = candidateAt(result, home.path("Library/Caches/F/empty"));
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->canReview);  // offered on its own: only its own blocks
        EXPECT_EQ(candidateAt(result, home.path("Library/Caches/F")), nullptr);
        EXPECT_EQ(result.coverage.back().state, CoverageState::partial);
        EXPECT_EQ(result.issues.back(),
                  "Partial coverage: " + home.path("Library/Caches/F") +
                      " \u2014 readable files retained; rescan required for incomplete contents.");
    }
    {
        JunkMeasuringRequest request = home.request({home.cache("F", {"org.app"})});
        request.runningBundleIDs = {"org.app"};
        const JunkScanResult result = measure(request, {}, context);
        // A running owner blocks everything, so there is nothing to gain from splitting. The one
        // candidate names the incomplete scan as its reason ahead of the running app, and so asks
        // for no app to be quit.
        ASSERT_EQ(result.candidates.size(), 1u);
        EXPECT_EQ(result.candidates[0].url.path, home.path("Library/Caches/F"));
        EXPECT_EQ(result.candidates[0].blockReason, partial);
        EXPECT_TRUE(result.candidates[0].appsToQuit.empty());
    }
}

TEST(FolderMeasuringTest, ExcludedContentAndNodesWithoutIdentity) {
    MeasuringHome home;
    home.file("Library/Caches/F/keep/deep/k", 100);
    home.file("Library/Caches/F/keep/other", 100);
    home.file("Library/Caches/F/lost/l", 100);
    home.file("Library/Caches/F/z", 100);
    JunkMeasuringRequest request = home.request({home.cache("F")});
    // The exclusion lies two levels down. Folder keep can't be offered whole because it would take
    // deep with it, so only its other file is.
    request.exclusions = {home.path("Library/Caches/F/keep/deep")};
    const std::string lost = home.path("Library/Caches/F/lost");
    JunkScanContext context;
    context.walkFolder =
        testing::changedWalk([&](const std::string& path, FileFlags&, std::optional<FileIdentity>& id) {
            // A node without an identity can't be compared with what lies on disk later, so
            // neither the folder nor the file in it may become a candidate.
            if (path == lost) id.reset();
        });
    const JunkScanResult result = measure(request, {}, context);
    std::set<std::string> offered;
    // Gathers every candidate, the blocked ones included. The excluded folder and the one without
    // identity must therefore be absent altogether, not merely blocked.
    for (const auto& c : result.candidates) offered.insert(c.url.path.substr(home.path("Library/Caches/F").size()));
    EXPECT_EQ(offered, (std::set<std::string>{"/keep/other", "/z"}));
    EXPECT_EQ(result.coverage.back().state, CoverageState::partial);
}

TEST(FolderMeasuringTest, RestrictedEntriesGoThroughTheFullPolicy) {
    MeasuringHome home;
    home.file("Library/Caches/F/flagged", 100);
    home.file("Library/Caches/F/plain", 100);
    const std::string flagged = home.path("Library/Caches/F/flagged");
    // The second pass is the counterpart: or-ing in 0 changes nothing, and the same tree must then
    // come out as one whole reviewable folder. This ties the refusal in the first pass to the flag
    // and not to the replaced walk.
    for (uint32_t flag : {0x80000u, 0u}) {
        SCOPED_TRACE(flag);
        JunkScanContext context;
        context.walkFolder =
            testing::changedWalk([&](const std::string& path, FileFlags&, std::optional<FileIdentity>& id) {
                if (path == flagged && id) id->flags |= flag;
            });
        const JunkScanResult result = measure(home.request({home.cache("F")}), {}, context);
        const JunkCandidate* whole = candidateAt(result, home.path("Library/Caches/F"));
        if (flag == 0) {
            ASSERT_TRUE(whole);
            EXPECT_TRUE(whole->canReview);
            continue;
        }
        EXPECT_EQ(whole, nullptr);
        const JunkCandidate* refused = candidateAt(result, flagged);
        ASSERT_TRUE(refused);
        EXPECT_FALSE(refused->canReview);
        EXPECT_TRUE(candidateAt(result, home.path("Library/Caches/F/plain"))->canReview);
    }
}

TEST(FolderMeasuringTest, AFolderChangedOrReplacedDuringTheWalk) {
    MeasuringHome home;
    home.file("Library/Caches/F/a", 100);
    home.file("Library/Caches/F/b", 100);
    const std::string folder = home.path("Library/Caches/F");
    {
        JunkScanContext touched;
        // Adding an entry changes the modification time of F, so its walked identity no longer
        // fits. F can't be offered whole, but the files in it are unchanged and remain eligible by
        // themselves.
        touched.walkFolder =
            testing::changedWalk([](auto&, auto&, auto&) {}, [&] { home.file("Library/Caches/F/new", 10); });
        const JunkScanResult result = measure(home.request({home.cache("F")}), {}, touched);
        EXPECT_EQ(candidateAt(result, folder), nullptr);
        EXPECT_EQ(result.coverage.back().state, CoverageState::partial);
        EXPECT_TRUE(candidateAt(result, folder + "/a")->canReview);
    }
    {
        // Swapped in whole, so that the folder is never missing: the walk may run ahead of the reading of the
        // location's identity, which would otherwise find nothing there.
        JunkScanContext replaced;
        replaced.walkFolder = testing::changedWalk(
            [](auto&, auto&, auto&) {},
            [&] {
                home.file("Library/Caches/F.new/a", 100);
                // The exchange swaps both names in one step. A failing ASSERT in here leaves only
                // this lambda and not the test, so the run would go on with the old folder in
                // place.
                ASSERT_EQ(::renameat2(AT_FDCWD, folder.c_str(), AT_FDCWD, (folder + ".new").c_str(), RENAME_EXCHANGE),
                          0);
            });
        const JunkScanResult result = measure(home.request({home.cache("F")}), {}, replaced);
        // Unlike the touched folder above, a replaced one is not split. What the walk saw belongs
        // to another folder, so no entry of it may be offered and the location gets one blocked
        // candidate.
        ASSERT_EQ(result.candidates.size(), 1u);
        EXPECT_EQ(result.candidates[0].blockReason,
                  "This directory was replaced or became unavailable during the scan. Scan again.");
        EXPECT_TRUE(result.candidates[0].scanPartial);
        EXPECT_EQ(result.coverage.back().state, CoverageState::partial);
    }
}

TEST(FolderMeasuringTest, AnEmptyFolderAndANestedVolume) {
    MeasuringHome home;
    home.dir("Library/Caches/Empty");
    JunkScanTarget empty = home.cache("Empty");
    empty.atomic = true;
    const JunkScanResult result = measure(home.request({empty}));
    ASSERT_EQ(result.candidates.size(), 1u);
    // An empty folder still takes whatever du reports for the folder itself, and it counts as one
    // entry, while its logical size is 0.
    EXPECT_EQ(result.candidates[0].bytes, duBytes({home.path("Library/Caches/Empty")}));
    EXPECT_EQ(result.candidates[0].logicalBytes, 0);
    EXPECT_EQ(result.coverage.back().detail, "Junk location measured.");
    EXPECT_EQ(result.performance.locations[0].entries, 1);

    home.file("Library/Caches/M/plain", 100);
    const std::string mount = home.dir("Library/Caches/M/mounted");
    // Skipping leaves the test at this point; the checks on the empty folder have been made by
    // then.
    if (::mount("sorvel-test", mount.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "needs mount rights";
    home.file("Library/Caches/M/mounted/inside", 100);
    // Measured while mounted and detached right after, ahead of the ASSERT below. A failed ASSERT
    // returns at once and would leave the mount inside the scratch folder.
    const JunkScanResult nested = measure(home.request({home.cache("M")}));
    ::umount2(mount.c_str(), MNT_DETACH);
    const JunkCandidate* point = candidateAt(nested, mount);
    ASSERT_TRUE(point);
    EXPECT_EQ(point->blockReason, "A nested volume is retained and must be inspected separately.");
    // Nothing on the other volume is charged to this location, neither the mount point nor the
    // file written inside it.
    EXPECT_EQ(point->bytes, 0);
    EXPECT_EQ(nested.coverage.back().detail,
              "Measured; blocked contents are retained separately from eligible siblings.");
    EXPECT_TRUE(candidateAt(nested, home.path("Library/Caches/M/plain"))->canReview);
}

TEST(FolderMeasuringTest, FilesEventsWithAndWithoutTheShortcut) {
    MeasuringHome home;
    for (int i = 0; i < 100; ++i) home.file("Library/Caches/Before/" + std::to_string(i), 1);
    // 9999 files in twenty folders, d0 to d19, plus Many itself make 10020 nodes. That is enough
    // to pass 4096 and 8192 but not 12288, so two reports are due between the first and the last.
    for (int i = 0; i < 9999; ++i)
        home.file("Library/Caches/Many/d" + std::to_string(i / 500) + "/" + std::to_string(i), 1);
    for (bool shortcut : {true, false}) {
        SCOPED_TRACE(shortcut);
        Recorded recorded;
        JunkMeasuringRequest request = home.request({home.cache("Before"), home.cache("Many")});
        request.allowsDescendantShortcut = shortcut;
        JunkScanContext context;
        context.activeProcessors = 64;  // chunks of 64 nodes: 64 of them reach 4096 exactly
        const JunkScanResult result = measure(request, recorded.callbacks(), context);
        std::vector<int64_t> files;
        for (const auto& event : recorded.events(ScanTimingProgress::Case::files)) files.push_back(event.count);
        const int64_t before = result.performance.locations[0].entries;
        // A hundred files and their folder. This count is the base for the second location: its
        // reports continue from 101 and do not start again at 0.
        ASSERT_EQ(before, 101);
        // The first publish and the last report the entries of the finished locations; the checks of the large
        // folder report between them.
        EXPECT_EQ(files.front(), 0);
        EXPECT_EQ(files.back(), before + result.performance.locations[1].entries);
        if (shortcut) {
            // Leaves out the first and last events, whose values are checked above. What remains
            // must be exactly 101 + 4096 = 4197 and 101 + 8192 = 8293.
            EXPECT_EQ(std::vector<int64_t>(files.begin() + 1, files.end() - 1),
                      (std::vector<int64_t>{before + 4096, before + 8192}));
        } else {
            EXPECT_EQ(files[1], before + 4096);
        }
        // Whether or not the shortcut is allowed, both folders have to come out whole; it may
        // change the reports but not the split.
        ASSERT_EQ(result.candidates.size(), 2u);
    }
}

TEST(FolderMeasuringTest, TheUVCacheKeepsItsHardLinkedFilesBlocked) {
    MeasuringHome home;
    home.file("Library/Caches/uv/archive/a.whl", 4000);
    // Both names lie inside the uv cache, so nothing outside shares the space, and still each is
    // blocked. The pip folder below has the same kind of pair and is offered whole, which shows
    // that the rule goes by location.
    home.hardLink("Library/Caches/uv/archive/a.whl", "Library/Caches/uv/wheels/a.whl");
    home.file("Library/Caches/uv/wheels/b.whl", 4000);
    home.file("Library/Caches/pip/x.whl", 4000);
    home.hardLink("Library/Caches/pip/x.whl", "Library/Caches/pip/y.whl");
    const JunkScanResult result = measure(home.request({home.cache("uv"), home.cache("pip")}));
    for (const char* linked : {"uv/archive/a.whl", "uv/wheels/a.whl"}) {
        const JunkCandidate* c = candidateAt(result, home.path(std::string("Library/Caches/") + linked));
        ASSERT_TRUE(c) << linked;
        EXPECT_EQ(c->blockReason, "Hard-linked files are inspection-only; their space is shared.");
    }
    EXPECT_TRUE(candidateAt(result, home.path("Library/Caches/uv/wheels/b.whl"))->canReview);
    // Elsewhere a cache's hard links may go with it.
    EXPECT_TRUE(candidateAt(result, home.path("Library/Caches/pip"))->canReview);
}

TEST(JunkMeasuringTest, CancellationLeavesNoResult) {
    MeasuringHome home;
    home.file("Library/Caches/A/x", 10);
    home.file("Library/Caches/B/x", 10);
    {
        std::stop_source stop;
        JunkScanContext context;
        context.stop = stop.get_token();
        JunkScanCallbacks callbacks;
        int previews = 0;
        callbacks.preview = [&](const JunkScanPreview&) {
            // Stops the run from within its first preview. Exactly one preview may be counted in
            // the end, so the stop has to be noticed before another one is sent.
            if (++previews == 1) stop.request_stop();
        };
        EXPECT_THROW(measure(home.request({home.cache("A"), home.cache("B")}), callbacks, context), CancellationError);
        EXPECT_EQ(previews, 1);
    }
    {
        // Stopped while single files are read side by side, a batch ahead of the run.
        std::vector<JunkScanTarget> files;
        for (int i = 0; i < 600; ++i) {
            const std::string name = "Library/Logs/" + std::to_string(i) + ".log";
            home.file(name, 10);
            files.emplace_back(home.url(name, false), JunkCategory::user, "", std::set<std::string>{},
                               std::set<std::string>{}, "Log", std::nullopt, false);
        }
        std::stop_source stop;
        JunkScanContext context;
        context.stop = stop.get_token();
        context.activeProcessors = 2;
        JunkScanCallbacks callbacks;
        callbacks.preview = [&](const JunkScanPreview&) { stop.request_stop(); };
        EXPECT_THROW(measure(home.request(files), callbacks, context), CancellationError);
    }
    {
        // Stopped while a folder is walked: the walk's own error ends the run the same way.
        std::stop_source stop;
        JunkScanContext context;
        context.stop = stop.get_token();
        context.walkFolder = [&](const FileURL& root, const std::vector<std::string>& exclusions,
                                 const ScanProgressFunction& progress, std::stop_token token, ProtectedDataGate* gate) {
            // The stop is requested before the real scan starts, so the scan meets it through its
            // token. Walks may run on several threads, which is fine here: request_stop may be
            // called from more than one, and later calls change nothing.
            stop.request_stop();
            return VolumeScanner(0).scan(root, exclusions, progress, token, gate);
        };
        Recorded recorded;
        EXPECT_THROW(measure(home.request({home.cache("A"), home.cache("B")}), recorded.callbacks(), context),
                     CancellationError);
        // Finishing announces that a result is coming. A cancelled run gives none and must not
        // report it.
        EXPECT_TRUE(recorded.events(ScanTimingProgress::Case::finishing).empty());
    }
}

TEST(JunkMeasuringTest, AFailedWalkIsOneUnmeasuredLocation) {
    MeasuringHome home;
    home.file("Library/Caches/A/x", 10);
    home.file("Library/Caches/B/x", 10);
    JunkScanContext context;
    context.walkFolder = [&](const FileURL& root, const std::vector<std::string>& exclusions,
                             const ScanProgressFunction& progress, std::stop_token token, ProtectedDataGate* gate) {
        // Only the walk of A fails, and B goes through the real scanner. The error has to stay
        // with its location: A gets an unavailable-style message, an issue and a record with 0
        // entries, while B is measured as usual.
        if (root.path == home.path("Library/Caches/A")) throw ScanError::cannotOpenRoot(root.path);
        return VolumeScanner(0).scan(root, exclusions, progress, token, gate);
    };
    const JunkScanResult result = measure(home.request({home.cache("A"), home.cache("B")}), {}, context);
    ASSERT_EQ(result.candidates.size(), 1u);
    EXPECT_EQ(coverageAt(result, home.path("Library/Caches/A"))->detail,
              "This location could not be read. Check access and scan again.");
    EXPECT_EQ(result.issues, std::vector<std::string>{"Not measured: " + home.path("Library/Caches/A") +
                                                      " \u2014 The folder could not be scanned."});
    EXPECT_EQ(result.performance.locations[0].entries, 0);
    EXPECT_EQ(result.scannedLocations, 1);
}

TEST(JunkMeasuringTest, WalksRunAheadReportOnTheRunsThreadInLocationOrder) {
    MeasuringHome home;
    std::vector<JunkScanTarget> targets;
    std::vector<std::int64_t> expected;
    for (char name = 'A'; name <= 'L'; ++name) {
        home.file(std::string("Library/Caches/") + name + "/x", 10);
        targets.push_back(home.cache(std::string(1, name)));
        // A stands for 1000 and L for 1011, so each reported number tells which location it came
        // from.
        expected.push_back(1000 + (name - 'A'));
    }
    // Each walk reports a count of its own, on whichever thread runs it.
    JunkScanContext context;
    context.walkFolder = [](const FileURL& root, const std::vector<std::string>& exclusions,
                            const ScanProgressFunction& progress, std::stop_token token, ProtectedDataGate* gate) {
        // The scanner gets no progress function, so that the one report made below is all that
        // reaches the run for this location.
        auto tree = VolumeScanner(1).scan(root, exclusions, {}, token, gate);
        progress(ScanProgress{1000 + (root.path.back() - 'A'), 0, root.path, false});
        return tree;
    };
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    std::vector<std::int64_t> entries;
    JunkScanCallbacks callbacks;
    callbacks.timing = [&](const ScanTimingProgress& event) {
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
        if (event.kind == ScanTimingProgress::Case::entries) entries.push_back(event.count);
    };
    const JunkScanResult result = measure(home.request(targets), callbacks, context);
    EXPECT_FALSE(elsewhere);
    // Equal lists mean each location reported once and in location order, even if a later walk
    // ended before an earlier one.
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(result.scannedLocations, 12);
    EXPECT_EQ(result.candidates.size(), 12u);
}

TEST(JunkMeasuringTest, TheStorageScanFormWithholdsOnlyFinishing) {
    MeasuringHome home;
    home.file("Library/Caches/A/x", 10);
    JunkScanContext context;
    // A clock standing still takes elapsed time out of the events, so the two runs can be compared
    // for exact equality.
    context.uptime = [] { return 5.0; };
    Recorded plain, storage;
    const JunkScanResult a = measure(home.request({home.cache("A")}), plain.callbacks(), context);
    const JunkScanResult b =
        JunkMeasuring::measureJunkTargetsForStorageScan(home.request({home.cache("A")}), storage.callbacks(), context);
    EXPECT_EQ(a.measuredBytes, b.measuredBytes);
    EXPECT_EQ(a.candidates.size(), b.candidates.size());
    EXPECT_EQ(plain.progress, storage.progress);
    ASSERT_FALSE(plain.timing.empty());
    EXPECT_EQ(plain.timing.back(), ScanTimingProgress::finishing());
    // Everything ahead of the final event must agree in content and order. A storage scan
    // therefore sees the same course of events but is not told that the run is finishing.
    EXPECT_EQ(std::vector<ScanTimingProgress>(plain.timing.begin(), plain.timing.end() - 1), storage.timing);
}

// Two sparse files of 4 EiB each claim more bytes than a signed 64-bit count holds: every sum stops at the largest
// value and none turns negative, in the measuring and in the scan report.
TEST(JunkMeasuringTest, SumsOfHugeSparseFilesSaturate) {
    MeasuringHome home;
    const testing::TmpfsMount tmpfs(home.dir("Library/Caches/Huge"));
    if (!tmpfs.mounted()) GTEST_SKIP() << "needs root to mount a tmpfs, which holds files of exabytes";
    // 2^62 bytes. The two files in Sparse make 2^63, just one more than the largest signed 64-bit
    // value, so a plain addition would turn negative.
    constexpr off_t fourEiB = off_t{1} << 62;
    for (const char* name : {"Sparse/a.img", "Sparse/b.img", "c.img"}) {
        const std::string path = home.file(std::string("Library/Caches/Huge/") + name, 0);
        if (::truncate(path.c_str(), fourEiB) != 0) GTEST_SKIP() << "the file system refuses a 4 EiB file";
    }
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

    const JunkScanResult result =
        measure(home.request({home.cache("Huge/Sparse"),
                              JunkScanTarget(home.url("Library/Caches/Huge/c.img", false), JunkCategory::applications,
                                             "owner", {}, {}, "evidence", std::nullopt, true)}));
    const JunkCandidate* folder = candidateAt(result, home.path("Library/Caches/Huge/Sparse"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->logicalBytes, largest);
    ASSERT_TRUE(folder->reviewedItem.has_value());
    EXPECT_EQ(folder->reviewedItem->logicalBytes(), largest);
    ASSERT_NE(candidateAt(result, home.path("Library/Caches/Huge/c.img")), nullptr);
    ASSERT_NE(result.measuredBytes, std::nullopt);
    // The files are sparse and occupy next to nothing, so the allocated total is not expected at
    // the limit; it only must not have wrapped below zero.
    EXPECT_GE(*result.measuredBytes, 0);

    const auto report = ScanDiagnosticReport::makeReport(result, {});
    EXPECT_EQ(report.totals.logicalBytes, largest);
    // This holds because the folder and c.img fall in the same category, applications. A category
    // with c.img alone would stop at 2^62 and fail here, so a change of category in this test
    // needs another expected value.
    for (const auto& [category, totals] : report.categories) EXPECT_EQ(totals.logicalBytes, largest) << category;
    const auto document = nlohmann::json::parse(ScanDiagnosticReport::encode(result, {}));
    // Read back as an integer on purpose. 2^63 - 1 has no exact double, so a report that wrote it
    // in floating point would not give the same number back.
    EXPECT_EQ(document["totals"]["logicalBytes"].get<std::int64_t>(), largest);
}

}  // namespace
}  // namespace sorvel
