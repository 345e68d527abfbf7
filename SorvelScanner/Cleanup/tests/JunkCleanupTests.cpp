/*
 * Runs cleanJunk on real files in a temporary tree and checks the entries of the outcome, what is
 * left on disk and whether the lock is free again. A call can end in three ways: the whole
 * selection is refused, a run is followed by entries for locations that were replaced, or an
 * answer comes without a run. The earlier tests build their candidates by hand, while the last two
 * take them from a real scan with nested mounts and named pipes. The cleanJunk helper starts the
 * call and drains the queue, so a test that needs its own manifest hook must set it before the
 * engine is first used.
 */
#include "EngineHarness.h"

#include "SorvelScanner/Cleanup/CleanupChecks.h"
#include "SorvelScanner/Junk/JunkCandidate.h"
#include "SorvelScanner/JunkScan/JunkScan.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>
#include <mutex>

namespace sorvel {
namespace {

using testing::deletedText;
using testing::describe;
using testing::EngineHarness;
using testing::notReadyText;
using Lines = std::vector<std::string>;

// The answer for a waiting location that is gone, or whose type, device or inode no longer fits
// what the scan recorded.
const std::string replaced = "Not deleted: this location was replaced after the scan. Scan again.";

// A measured candidate for a real location of the harness tree, ready to clean as reviewed.
JunkCandidate candidate(EngineHarness& h, const std::string& relative, std::int64_t bytes = 4) {
    // The size is a claim made by the test: a file of four bytes can stand for 100, and the
    // outcome reports the claimed number.
    JunkCandidate c = h.candidate(relative, bytes);
    c.owner = "Browser";
    c.evidence = "Browser cache";
    return c;
}

// Makes a candidate that cannot be cleaned as it stands but could be once an app has quit. The
// engine accepts it when quitAllowed is true, and then reads the location again before using it.
JunkCandidate quitToClean(JunkCandidate c) {
    c.canReview = false;
    c.appsToQuit = {"org.example.browser"};
    return c;
}

struct JunkRun {
    CleanupOutcome outcome;
};

// The requests in `including` join the candidates in the same run and share their fate when the
// selection is refused.
JunkRun cleanJunk(EngineHarness& h, std::vector<JunkCandidate> candidates, bool quitAllowed,
                  std::vector<CleanupRequest> including = {}) {
    std::optional<CleanupOutcome> outcome;
    h.engine().cleanJunk(std::move(candidates), quitAllowed, std::move(including),
                         [&](const CleanupOutcome& result) { outcome = result; });
    h.drainUntil([&] { return outcome.has_value(); });
    return {outcome.value_or(CleanupOutcome{})};
}

TEST(JunkCleanupTest, OneCandidateNotReadyRefusesTheWholeSelection) {
    struct Case {
        const char* name;
        bool quitAllowed;
        std::function<void(JunkCandidate&)> spoil;
    };
    // "Blocked" names no app to quit, so allowing a quit does not help it. The quit case differs
    // from an accepted one by the flag alone.
    const std::vector<Case> cases{
        {"nothing measured", true, [](JunkCandidate& c) { c.bytes = 0; }},
        {"storage details", true, [](JunkCandidate& c) { c.details = StorageDetails{}; }},
        {"partly measured", true, [](JunkCandidate& c) { c.scanPartial = true; }},
        {"blocked", true, [](JunkCandidate& c) { c.canReview = false; }},
        {"quit to clean not allowed", false, [](JunkCandidate& c) { c = quitToClean(c); }},
        {"tools to close", true,
         [](JunkCandidate& c) {
             // Starts from a form that would be accepted with quitAllowed, so the tool added next
             // is what causes the refusal.
             c = quitToClean(c);
             c.toolsToClose = {"node"};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        h.tree.file("cache/a", "aaaa");
        h.tree.file("cache/b", "bbbb");
        h.tree.file("leftover", "cc");
        JunkCandidate spoilt = candidate(h, "cache/b");
        c.spoil(spoilt);
        // The first candidate and the extra request are both fine; they are there to show that one
        // bad candidate takes them down with it.
        const auto result = cleanJunk(h, {candidate(h, "cache/a"), spoilt}, c.quitAllowed, {h.request("leftover", 2)});
        // A refusal keeps the order in which locations were given, candidates first and extra
        // requests after them. A run would have put the shallower "leftover" in front.
        EXPECT_EQ(describe(result.outcome, h.tree.path()),
                  (Lines{"cache/a blocked 0: " + notReadyText, "cache/b blocked 0: " + notReadyText,
                         "leftover blocked 0: " + notReadyText}));
        // Held only while the locations were checked.
        EXPECT_FALSE(h.lock.busy());
        EXPECT_EQ(h.engine().lastOutcome.get(), result.outcome);
        EXPECT_TRUE(h.tree.exists("cache/a") && h.tree.exists("cache/b") && h.tree.exists("leftover"));
    }
}

TEST(JunkCleanupTest, RequestBytesLeaveOutSharedBytes) {
    struct Case {
        std::int64_t bytes, shared, expected;
    };
    // 100 with 30 shared leaves 70. A negative share counts as none, so 100 stays 100, and 15
    // shared out of 10 stops at 0. The file is deleted even when its request counts no bytes.
    for (const Case& c : {Case{100, 30, 70}, Case{100, -5, 100}, Case{10, 15, 0}}) {
        SCOPED_TRACE(std::to_string(c.bytes) + " shared " + std::to_string(c.shared));
        EngineHarness h;
        h.tree.file("cache/a", "aaaa");
        JunkCandidate junk = candidate(h, "cache/a", c.bytes);
        junk.sharedBytes = c.shared;
        const auto result = cleanJunk(h, {junk}, false);
        EXPECT_EQ(describe(result.outcome, h.tree.path()),
                  (Lines{"cache/a deleted " + std::to_string(c.expected) + ": " + deletedText}));
        EXPECT_FALSE(h.tree.exists("cache/a"));
    }
}

TEST(JunkCleanupTest, QuitToCleanLocationIsReadAgain) {
    struct Case {
        const char* name;
        // Changes either the tree or the recorded identity, so the two disagree in one chosen way
        // when the engine looks again.
        std::function<void(EngineHarness&, JunkCandidate&)> change;
        bool accepted;
    };
    // Type, device and inode decide whether it is still the same location. New contents leave
    // those of the folder alone, so the first case is accepted; the others alter one of them or
    // take the folder away.
    const std::vector<Case> cases{
        {"size and dates changed",
         [](EngineHarness& h, JunkCandidate&) { h.tree.file("cache/data", "grown contents"); }, true},
        {"recorded as a file", [](EngineHarness&, JunkCandidate& c) { c.identity.mode = S_IFREG | 0644; }, false},
        {"other device", [](EngineHarness&, JunkCandidate& c) { ++c.identity.device; }, false},
        {"other inode", [](EngineHarness&, JunkCandidate& c) { ++c.identity.inode; }, false},
        {"gone", [](EngineHarness& h, JunkCandidate&) { std::filesystem::remove_all(h.tree / "cache"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        h.tree.file("cache/data");
        h.tree.file("first", "1");
        JunkCandidate waiting = quitToClean(candidate(h, "cache"));
        // This manifest comes from before the change on the next line, and so does the recorded
        // identity. Making the change first would let the candidate agree with the disk and leave
        // nothing to detect.
        waiting.reviewedItem = ReviewedItem(waiting.url, waiting.evidence, "volume", {{"", waiting.identity}});
        c.change(h, waiting);
        // The engine captures a fresh manifest for the waiting location, against its fresh identity.
        std::mutex capturing;
        std::map<std::string, FileIdentity> captured;  // filled from the engine's worker threads
        h.manifest = [&](const CleanupRequest& request, const FilePolicy& policy) {
            {
                // The scope ends before the real manifest is read, so the lock covers the map and
                // not the disk work.
                std::lock_guard guard(capturing);
                captured.emplace(request.url.path, request.expected);
            }
            return CleanupChecks::reviewedManifest(request, policy, nullptr);
        };
        // Read after the change and before the run, because an accepted run deletes the folder. In
        // the "gone" case there is nothing to read, and the empty identity is not compared.
        const FileIdentity now = std::filesystem::exists(h.tree / "cache") ? h.tree.identity("cache") : FileIdentity{};
        const JunkCandidate first = candidate(h, "first", 1);
        const auto result = cleanJunk(h, {waiting, first}, true);
        if (c.accepted) {
            // The folder is still reported with the 4 bytes claimed by the candidate, although its
            // file grew to 14: the second look renews the identity, not the size.
            EXPECT_EQ(describe(result.outcome, h.tree.path()),
                      (Lines{"cache deleted 4: " + deletedText, "first deleted 1: " + deletedText}));
            EXPECT_FALSE(h.tree.exists("cache"));
            std::lock_guard guard(capturing);
            // The request for the waiting folder must carry the identity read from disk after the
            // change, while the ordinary candidate keeps the one it came with.
            EXPECT_EQ(captured, (std::map<std::string, FileIdentity>{{h.tree / "cache", now},
                                                                     {h.tree / "first", first.identity}}));
        } else {
            // A replaced location does not stop the others. It was given first but is listed last,
            // because refused entries are added after those of the run.
            EXPECT_EQ(describe(result.outcome, h.tree.path()),
                      (Lines{"first deleted 1: " + deletedText, "cache blocked 0: " + replaced}));
        }
        EXPECT_EQ(h.engine().lastOutcome.get(), result.outcome);
    }
}

TEST(JunkCleanupTest, RefusedEntriesFollowTheRunInItsOneOutcome) {
    EngineHarness h;
    h.tree.folder("gone");
    h.tree.file("cache/a", "aaaa");
    h.tree.file("leftover", "cc");
    // The identity is recorded while the folder exists. Removing it afterwards makes the candidate
    // stale, and the engine finds this out when it reads the location again.
    JunkCandidate stale = quitToClean(candidate(h, "gone"));
    std::filesystem::remove(h.tree / "gone");

    std::vector<CleanupOutcome> announced;
    // Subscribes before the call so that an announcement made too early, or made twice, would be
    // counted.
    auto watch = h.engine().outcomes.subscribe([&](const CleanupOutcome& outcome) { announced.push_back(outcome); });
    const auto result = cleanJunk(h, {stale, candidate(h, "cache/a")}, true, {h.request("leftover", 2)});
    // leftover has one path component and goes before cache/a with two, although it was passed as
    // an extra request. gone is just as shallow but had no part in the run, so it comes last.
    EXPECT_EQ(describe(result.outcome, h.tree.path()),
              (Lines{"leftover deleted 2: " + deletedText, "cache/a deleted 4: " + deletedText,
                     "gone blocked 0: " + replaced}));
    // The run (shallowest first) and the refused entries after it: one announcement, the published outcome.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced.front(), result.outcome);
    EXPECT_EQ(h.engine().lastOutcome.get(), result.outcome);
    // The history counts the run's own entries only.
    ASSERT_FALSE(h.engine().history->empty());
    // The outcome has three entries and the history counts two. The refused one is not added to
    // notMovedCount either.
    EXPECT_EQ(h.engine().history->front().itemCount, 2);
    EXPECT_EQ(h.engine().history->front().notMovedCount, 0);
    EXPECT_FALSE(h.lock.busy());
}

TEST(JunkCleanupTest, OnlyReplacedCandidatesAnswerWithoutARun) {
    EngineHarness h;
    h.tree.folder("one");
    h.tree.folder("two");
    JunkCandidate first = quitToClean(candidate(h, "one"));
    JunkCandidate second = quitToClean(candidate(h, "two"));
    std::filesystem::remove(h.tree / "one");
    std::filesystem::remove(h.tree / "two");
    // Both candidates pass the first check, since quitting is allowed, and fail when their
    // locations are read again. Nothing is left to run, so the lock has to be given back without
    // one.
    const auto result = cleanJunk(h, {first, second}, true);
    EXPECT_EQ(describe(result.outcome, h.tree.path()),
              (Lines{"one blocked 0: " + replaced, "two blocked 0: " + replaced}));
    EXPECT_FALSE(h.lock.busy());
    EXPECT_EQ(h.engine().lastOutcome.get(), result.outcome);

    // An empty selection also gets an answer, with an id of its own, and leaves the lock free.
    const auto empty = cleanJunk(h, {}, false);
    EXPECT_TRUE(empty.outcome.entries.empty());
    EXPECT_FALSE(h.lock.busy());
    EXPECT_NE(empty.outcome.id, result.outcome.id);
}

// The locations are copied and checked on a worker: the lock is taken at the call, so nothing else starts in
// between; held elsewhere, every location is refused by name once the worker has them, and the holder keeps it.
TEST(JunkCleanupTest, TheLockIsTakenAtTheCallAndALockHeldElsewhereRefusesEveryLocation) {
    EngineHarness h;
    h.tree.file("cache/a", "aaaa");
    h.tree.file("cache/b", "bb");
    std::optional<CleanupOutcome> outcome;
    // Calls the engine directly because the helper would drain the queue, and the state between
    // the call and the work could no longer be seen.
    h.engine().cleanJunk({candidate(h, "cache/a")}, false, {}, [&](const CleanupOutcome& result) { outcome = result; });
    EXPECT_TRUE(h.engine().busy.get());
    // A second operation gets no token while the engine holds the lock, even though the queue has
    // not been drained yet.
    EXPECT_FALSE(h.lock.begin("Moving"));
    h.drainUntil([&] { return outcome.has_value(); });
    EXPECT_EQ(describe(*outcome, h.tree.path()), (Lines{"cache/a deleted 4: " + deletedText}));
    EXPECT_FALSE(h.lock.busy());

    // Stands for another operation that already holds the lock when the cleanup is asked for.
    const auto token = h.lock.begin("Moving");
    ASSERT_TRUE(token);
    // The refusal still arrives through the queue as a normal outcome, so the helper gets its
    // answer without the other holder letting go.
    const auto refused = cleanJunk(h, {candidate(h, "cache/b")}, false);
    EXPECT_EQ(describe(refused.outcome, h.tree.path()),
              (Lines{"cache/b blocked 0: Another operation is still processing files."}));
    EXPECT_TRUE(h.tree.exists("cache/b"));
    EXPECT_TRUE(h.lock.busy());
    // Ending with the original token succeeds, which shows that the refused cleanup did not
    // release a lock it had not taken.
    EXPECT_TRUE(h.lock.end(*token));
}

// A bind mount of the same file system inside a cache, of a folder or of a single file, is a nested volume:
// discovery leaves one out of the locations, the measuring keeps one out of the folder's candidates, and the
// folder's own files are cleaned.
TEST(JunkCleanupTest, BindMountsInsideCachesAreNestedVolumesAndTheFoldersOwnFilesAreCleaned) {
    if (::getuid() != 0) GTEST_SKIP() << "bind mounts need root";
    EngineHarness h;
    // The source of all the mounts. It lies outside the home folder, so if this file disappeared,
    // the cleanup would have reached through a mount.
    h.tree.file("outside/keep.bin", "kept");
    h.tree.file("home/Library/Caches/com.bind.cache/own.bin", "data");
    // Mount points have to exist first and be of the same kind as their source: a folder for a
    // folder, an empty file for a file.
    h.tree.folder("home/Library/Caches/com.bind.cache/mounted");
    h.tree.file("home/Library/Caches/com.bind.cache/mounted.bin", "");
    h.tree.folder("home/Library/Caches/bound");
    h.tree.file("home/Library/Caches/bound.bin", "");
    // The tree takes the mounts away when it goes, whatever happens in between.
    const std::vector<std::pair<std::string, std::string>> mounts = {
        {"outside", "com.bind.cache/mounted"},
        {"outside/keep.bin", "com.bind.cache/mounted.bin"},
        {"outside", "bound"},
        {"outside/keep.bin", "bound.bin"},
    };
    for (const auto& [source, target] : mounts)
        if (!h.tree.bindMount(source, "home/Library/Caches/" + target))
            GTEST_SKIP() << "the system refuses bind mounts here";

    JunkScanRequest request;
    request.home = h.tree.url("home", true);
    request.runningProcesses = RunningProcessSnapshot{{}, true};
    request.categories = {JunkCategories::allCases.begin(), JunkCategories::allCases.end()};
    const JunkScanResult result = JunkScan::scan(request, {});

    // Has no slash at the end, so names are cut one character further on.
    const std::string caches = h.tree / "home/Library/Caches";
    // The pointers lead into result.candidates, which is const and outlives the map.
    std::map<std::string, const JunkCandidate*> candidates;
    for (const JunkCandidate& candidate : result.candidates)
        if (candidate.url.path.starts_with(caches))
            candidates[candidate.url.path.substr(caches.size() + 1)] = &candidate;
    // A mount standing directly in Caches appears in the coverage with a reason and is not a
    // candidate at all.
    for (const std::string bound : {"bound", "bound.bin"}) {
        const auto coverage =
            std::find_if(result.coverage.begin(), result.coverage.end(),
                         [&](const ScanCoverage& entry) { return entry.url.path == caches + "/" + bound; });
        ASSERT_NE(coverage, result.coverage.end()) << bound;
        EXPECT_EQ(coverage->state, CoverageState::unsupported);
        EXPECT_EQ(coverage->detail, "Nested volume requires a separately selected scope.");
        EXPECT_EQ(candidates.count(bound), 0u) << bound;
    }
    // The folder is not offered as a whole, because deleting it would take the mounts with it. Its
    // contents are listed one by one instead.
    EXPECT_EQ(candidates.count("com.bind.cache"), 0u);
    // A mount inside the folder does become a candidate, but one that is blocked and says why.
    for (const std::string mounted : {"com.bind.cache/mounted", "com.bind.cache/mounted.bin"}) {
        ASSERT_EQ(candidates.count(mounted), 1u) << mounted;
        EXPECT_FALSE(candidates[mounted]->canReview);
        EXPECT_EQ(candidates[mounted]->blockReason, "A nested volume is retained and must be inspected separately.");
    }
    ASSERT_EQ(candidates.count("com.bind.cache/own.bin"), 1u);
    const JunkCandidate own = *candidates["com.bind.cache/own.bin"];
    ASSERT_TRUE(own.canReview);

    const auto cleaned = cleanJunk(h, {own}, false);
    ASSERT_EQ(cleaned.outcome.entries.size(), 1u);
    EXPECT_EQ(cleaned.outcome.entries[0].status, CleanupStatus::deleted) << cleaned.outcome.entries[0].message;
    EXPECT_FALSE(h.tree.exists("home/Library/Caches/com.bind.cache/own.bin"));
    // The mounted source is untouched after the folder's own file has been deleted.
    EXPECT_TRUE(h.tree.exists("outside/keep.bin"));
}

// A named pipe is never opened by the scan, the measuring or the cleanup. One inside a cache folder splits
// the folder: its other files are offered and cleaned, the pipe is refused on its own and never requested, so the
// folder stays with it and the outcome reports exactly what was asked. One standing as a location is not followed.
TEST(JunkCleanupTest, PipesInCachesAreNeverOpenedAndStayWithTheirFolder) {
    EngineHarness h;
    const std::string caches = "home/Library/Caches/";
    h.tree.file(caches + "com.example.pipe/cache.db", "data");
    h.tree.file(caches + "com.example.pipe/data/blob", "blob");
    // Pipes are placed beside the cache's files at two depths, so both the top folder and its data
    // subfolder have to be split.
    ASSERT_EQ(::mkfifo((h.tree / (caches + "com.example.pipe/c.bin")).c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((h.tree / (caches + "com.example.pipe/data/c.bin")).c_str(), 0600), 0);
    // This pipe takes the place of a whole cache location, and run.log below does the same among
    // the logs. Neither has a folder that could be split.
    ASSERT_EQ(::mkfifo((h.tree / (caches + "com.example.standalone")).c_str(), 0600), 0);
    h.tree.folder("home/Library/Logs");
    ASSERT_EQ(::mkfifo((h.tree / "home/Library/Logs/run.log").c_str(), 0600), 0);

    JunkScanRequest request;
    request.home = h.tree.url("home", true);
    request.runningProcesses = RunningProcessSnapshot{{}, true};
    request.categories = {JunkCategories::allCases.begin(), JunkCategories::allCases.end()};
    const JunkScanResult result = JunkScan::scan(request, {});

    // Ends in a slash, so names start right at its length, with no extra character to skip.
    const std::string root = h.tree / caches;
    std::map<std::string, const JunkCandidate*> found;
    for (const JunkCandidate& candidate : result.candidates)
        if (candidate.url.path.starts_with(root)) found[candidate.url.path.substr(root.size())] = &candidate;
    std::vector<std::string> names;
    for (const auto& [name, candidate] : found) names.push_back(name);
    // The map sorts by name, and "c.bin" comes before "cache.db" because a dot sorts before a
    // letter. Neither com.example.pipe nor its data folder is listed, so no candidate would take a
    // pipe along with its folder.
    EXPECT_EQ(names, (Lines{"com.example.pipe/c.bin", "com.example.pipe/cache.db", "com.example.pipe/data/blob",
                            "com.example.pipe/data/c.bin"}));
    std::vector<JunkCandidate> offered;
    for (const auto& [name, candidate] : found) {
        SCOPED_TRACE(name);
        // Both pipes are named c.bin, so the ending tells them from the two ordinary files.
        if (!name.ends_with("c.bin")) {
            // The scan has to attach a manifest as well, since these candidates go to the cleanup
            // just as it made them.
            ASSERT_TRUE(candidate->canReview && candidate->reviewedItem) << candidate->blockReason.value_or("");
            offered.push_back(*candidate);
            continue;
        }
        EXPECT_FALSE(candidate->canReview);
        EXPECT_FALSE(candidate->reviewedItem.has_value());
        EXPECT_FALSE(candidate->isCleanupCandidate());
        EXPECT_EQ(candidate->blockReason, "Ownership, file type, or filesystem flags prevent a reviewed action.");
    }
    // A pipe that stands as a location shows up in the coverage as unsupported, not among the
    // candidates.
    for (const std::string& standalone : {root + "com.example.standalone", h.tree / "home/Library/Logs/run.log"}) {
        const auto coverage = std::find_if(result.coverage.begin(), result.coverage.end(),
                                           [&](const ScanCoverage& entry) { return entry.url.path == standalone; });
        ASSERT_NE(coverage, result.coverage.end()) << standalone;
        EXPECT_EQ(coverage->state, CoverageState::unsupported) << standalone;
    }

    const auto cleaned = cleanJunk(h, offered, false);
    // The scan counts the space taken on disk, so a file of four bytes is reported as 4096 where
    // it fills one block of that size. cache.db comes first because it lies one level higher than
    // blob.
    EXPECT_EQ(describe(cleaned.outcome, h.tree.path()),
              (Lines{caches + "com.example.pipe/cache.db deleted 4096: " + deletedText,
                     caches + "com.example.pipe/data/blob deleted 4096: " + deletedText}));
    // The pipes that were refused inside the folder and the one standing alone are all still there
    // after the run.
    for (const char* stays : {"com.example.pipe/c.bin", "com.example.pipe/data/c.bin", "com.example.standalone"})
        EXPECT_TRUE(h.tree.exists(caches + stays)) << stays;
}

}  // namespace
}  // namespace sorvel
