/*
 * Runs cleanDeveloperFindings on a real engine over files in a temporary tree, then checks what
 * was deleted, what was reported and what is still selected. Small builders turn files into
 * measured parts and parts into findings; cleanFindings hands them to the engine, records the
 * requests as they are prepared and drains the queue until the outcome arrives. The tests cover a
 * full run, a refusal caused by one finding, an empty list and a selection owner that goes away
 * during the run. Files must exist before their parts are built, because the identity is read from
 * disk at that moment.
 */
#include "EngineHarness.h"

#include "SorvelScanner/Cleanup/CleanupChecks.h"
#include "SorvelScanner/Developer/DeveloperFinding.h"
#include "SorvelScanner/Developer/DeveloperScan.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace sorvel {
namespace {

using testing::deletedText;
using testing::describe;
using testing::EngineHarness;
using testing::notReadyText;
using Lines = std::vector<std::string>;

// The screen's selection as the engine sees it.
class SelectionHolder {
public:
    Published<std::set<std::string>> selection;
    // Works on a copy and sets it once, so an observer never sees a half-reduced selection. Ids
    // that are not selected are ignored.
    void deselectFindings(const std::vector<std::string>& ids) {
        std::set<std::string> kept = selection.get();
        for (const auto& id : ids) kept.erase(id);
        selection.set(std::move(kept));
    }
};

// A measured, removable part for a real location of the harness tree.
JunkCandidate part(EngineHarness& h, const std::string& relative, std::int64_t bytes, std::int64_t shared = 0) {
    // Reads the identity from disk now, so the file has to be in the tree already. The shared
    // bytes stay apart from the size here; the engine subtracts them when it makes the request.
    JunkCandidate c = h.candidate(relative, bytes);
    c.sharedBytes = shared;
    c.category = JunkCategory::developer;
    c.owner = "Gradle";
    c.evidence = "Gradle build cache";
    c.developerLocation = true;
    return c;
}

// Builds a finding the way the tests need it: with a project it counts as build output, without
// one as storage that rebuilds. The total keeps shared bytes in, so parts of 10000, 100 and 10
// make 10110.
DeveloperFinding developerFinding(EngineHarness& h, const std::string& relative, std::vector<JunkCandidate> parts,
                                  std::optional<std::string> project = std::nullopt) {
    DeveloperFinding f;
    f.url = h.tree.url(relative, true);
    f.ruleID = "gradle.caches";
    f.projectID = project ? std::optional(h.tree / *project) : std::nullopt;
    f.kind = project ? DeveloperStorageKind::buildOutput : DeveloperStorageKind::rebuilds;
    f.name = f.url.lastPathComponent();
    // Has to come before the parts are moved into the finding, which leaves the parameter empty.
    for (const auto& p : parts) f.bytes += p.bytes;
    f.parts = std::move(parts);
    // Derived from the parts as they are now. A test that changes a part afterwards must work this
    // out again, or the finding keeps its old readiness.
    f.readiness = DeveloperScan::readiness(f.parts);
    return f;
}

struct FindingsRun {
    std::optional<CleanupOutcome> outcome;
    int completions = 0;
    // Turns true once the engine reports itself busy and stays true after the lock is given back,
    // so it tells whether a run ever started.
    bool lockTaken = false;
    std::map<std::string, CleanupRequest> requests;  // as the engine prepared them, by path
};

// Runs the entry; `meanwhile` runs after the call, before the queue is drained.
FindingsRun cleanFindings(EngineHarness& h, std::vector<DeveloperFinding> findings,
                          std::weak_ptr<SelectionHolder> controller,
                          std::function<void(const FindingsRun&)> meanwhile = {}) {
    FindingsRun result;
    std::mutex capturing;
    h.manifest = [&](const CleanupRequest& request, const FilePolicy& policy) {
        {
            // Manifests can be prepared on worker threads, so the map needs a lock. The inner
            // scope gives it back before the real manifest is read, so workers do not wait for
            // each other's disk work.
            std::lock_guard guard(capturing);
            result.requests.emplace(request.url.path, request);
        }
        return CleanupChecks::reviewedManifest(request, policy, nullptr);
    };
    // The engine copies the manifest hook when it is built, so this must follow the assignment
    // above. It also means that a second call on the same harness starts with a new engine.
    h.make();
    auto watch = h.engine().busy.observeChanges([&](bool busy) { result.lockTaken = result.lockTaken || busy; });
    // Holds the selection owner weakly and looks it up at the time of the call. When the owner is
    // gone nothing is deselected, and the completion below does not depend on it.
    const auto deselect = [controller](const std::vector<std::string>& ids) {
        if (auto holder = controller.lock()) holder->deselectFindings(ids);
    };
    h.engine().cleanDeveloperFindings(std::move(findings), deselect, [&](const CleanupOutcome& outcome) {
        ++result.completions;
        result.outcome = outcome;
    });
    if (meanwhile) meanwhile(result);
    h.drainUntil([&] { return result.outcome.has_value(); });
    // Taken before the result is handed back because the workers write its requests under the same
    // mutex.
    std::lock_guard guard(capturing);
    return result;
}

TEST(DeveloperCleanupTest, RemovablePartsOfEveryFindingAreCleanedInOneRun) {
    EngineHarness h;
    h.tree.file("tools/gradle/caches/a", "aaaa");
    h.tree.file("tools/gradle/caches/b", "bb");
    h.tree.file("tools/gradle/caches/kept", "k");
    h.tree.file("proj/app/build/out.o", "object");
    h.tree.file("shared/toolcache/blob", "blob");
    // 10000 bytes with 4000 shared make a request of 6000. The part for b below has 100 with 150
    // shared and comes out as 0, not as -50.
    JunkCandidate a = part(h, "tools/gradle/caches/a", 10000, 4000);
    // The manifest, the cache flag and the owner identifiers are set here so that the checks at
    // the end can see them arrive in the request.
    a.reviewedItem = ReviewedItem(a.url, a.evidence, ReviewPlan::volumeID(a.url), {{"", a.identity}});
    a.cacheCleanup = true;
    a.ownerBundleIDs = {"org.gradle"};
    JunkCandidate notYet = part(h, "tools/gradle/caches/kept", 10);
    // A part that cannot be reviewed does not make its finding unfit: the finding can still be
    // cleaned, and this part is left out of the requests and stays on disk.
    notYet.canReview = false;
    const DeveloperFinding gradle =
        developerFinding(h, "tools/gradle/caches", {a, part(h, "tools/gradle/caches/b", 100, 150), notYet});
    // The project's build folder and a tool cache elsewhere reported with it.
    const DeveloperFinding build = developerFinding(
        h, "proj/app/build", {part(h, "proj/app/build", 4096), part(h, "shared/toolcache", 10)}, "proj/app");
    ASSERT_TRUE(gradle.canClean() && build.canClean());

    auto controller = std::make_shared<SelectionHolder>();
    // "other" belongs to neither finding, so it must still be selected after the run.
    controller->selection.set({gradle.id(), build.id(), h.tree / "other"});
    const FindingsRun result = cleanFindings(h, {gradle, build}, controller);

    ASSERT_TRUE(result.outcome.has_value());
    EXPECT_EQ(result.completions, 1);
    // Entries come by depth, not in the order of the findings: shared/toolcache has two path
    // components, proj/app/build three and the Gradle files four.
    EXPECT_EQ(describe(*result.outcome, h.tree.path()),
              (Lines{"shared/toolcache deleted 10: " + deletedText, "proj/app/build deleted 4096: " + deletedText,
                     "tools/gradle/caches/a deleted 6000: " + deletedText,
                     "tools/gradle/caches/b deleted 0: " + deletedText}));
    EXPECT_FALSE(h.tree.exists("tools/gradle/caches/a") || h.tree.exists("tools/gradle/caches/b") ||
                 h.tree.exists("proj/app/build") || h.tree.exists("shared/toolcache"));
    EXPECT_TRUE(h.tree.exists("tools/gradle/caches/kept"));
    EXPECT_EQ(h.engine().lastOutcome.get(), result.outcome);
    EXPECT_EQ(controller->selection.get(), (std::set<std::string>{h.tree / "other"}));
    // Two findings chosen, four of their folders deleted: the cleanup log counts the two.
    ASSERT_EQ(h.engine().history.get().size(), 1u);
    EXPECT_EQ(h.engine().history.get().front().itemCount, 2);
    EXPECT_EQ(h.engine().history.get().front().notMovedCount, 0);

    struct Made {
        std::int64_t bytes;
        std::optional<std::string> developerRoot, projectRoot;
        bool operator==(const Made&) const = default;
    };
    std::map<std::string, Made> made;
    for (const auto& [path, request] : result.requests) {
        // Turns a root into a path relative to the tree, one character past the tree's own path to
        // skip the slash. It also checks that the engine marked the root as a directory.
        const auto relative = [&](const std::optional<FileURL>& url) -> std::optional<std::string> {
            if (!url) return std::nullopt;
            EXPECT_TRUE(url->isDirectory);
            return url->path.substr(h.tree.path().size() + 1);
        };
        made[path.substr(h.tree.path().size() + 1)] = {request.bytes, relative(request.developerRoot),
                                                       relative(request.projectRoot)};
    }
    // A part that is the finding's folder or lies inside it carries that folder as developerRoot.
    // shared/toolcache lies outside proj/app/build, so it has no developerRoot but keeps the
    // project's root. The Gradle finding has no project and therefore no projectRoot.
    EXPECT_EQ(made, (std::map<std::string, Made>{
                        {"tools/gradle/caches/a", {6000, "tools/gradle/caches", std::nullopt}},
                        {"tools/gradle/caches/b", {0, "tools/gradle/caches", std::nullopt}},
                        {"proj/app/build", {4096, "proj/app/build", "proj/app"}},
                        {"shared/toolcache", {10, std::nullopt, "proj/app"}},
                    }));
    const CleanupRequest& first = result.requests.at(h.tree / "tools/gradle/caches/a");
    EXPECT_EQ(first.expected, a.identity);
    EXPECT_EQ(first.reason, a.evidence);
    EXPECT_EQ(first.reviewedItem, a.reviewedItem);
    EXPECT_TRUE(first.cacheCleanup);
    EXPECT_EQ(first.ownerBundleIDs, a.ownerBundleIDs);
}

TEST(DeveloperCleanupTest, OneFindingNotReadyRefusesEveryFinding) {
    struct Case {
        const char* name;
        std::function<void(DeveloperFinding&)> spoil;
    };
    // The three cases spoil the finding in different places: in a part, in its kind and in its
    // readiness. Each of them must be enough to refuse it.
    const std::vector<Case> cases{
        {"waiting for a tool",
         [](DeveloperFinding& f) {
             f.parts[0].canReview = false;
             f.parts[0].toolsToClose = {"gradle"};
             f.readiness = DeveloperScan::readiness(f.parts);
         }},
        {"managed by its tool", [](DeveloperFinding& f) { f.kind = DeveloperStorageKind::managed; }},
        {"look only", [](DeveloperFinding& f) { f.readiness = DeveloperFinding::Readiness::lookOnly(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineHarness h;
        h.tree.file("one/a", "a");
        h.tree.file("two/b", "b");
        h.tree.file("three/c", "c");
        DeveloperFinding spoilt = developerFinding(h, "two", {part(h, "two/b", 4)});
        c.spoil(spoilt);
        // The spoilt finding stands in the middle, so the refusal has to reach the one before it
        // as well as the one after it.
        const std::vector<DeveloperFinding> findings{developerFinding(h, "one", {part(h, "one/a", 4)}), spoilt,
                                                     developerFinding(h, "three", {part(h, "three/c", 4)})};
        auto controller = std::make_shared<SelectionHolder>();
        controller->selection.set({h.tree / "one", h.tree / "two", h.tree / "three", h.tree / "four"});
        const FindingsRun result = cleanFindings(h, findings, controller);
        ASSERT_TRUE(result.outcome.has_value());
        // A refusal names the findings' own folders, "one" and not "one/a", and counts no bytes.
        EXPECT_EQ(describe(*result.outcome, h.tree.path()),
                  (Lines{"one blocked 0: " + notReadyText, "two blocked 0: " + notReadyText,
                         "three blocked 0: " + notReadyText}));
        EXPECT_EQ(h.engine().lastOutcome.get(), result.outcome);
        // The refusal comes before the lock is taken and before any manifest is prepared.
        EXPECT_FALSE(result.lockTaken);
        EXPECT_TRUE(result.requests.empty());
        EXPECT_TRUE(h.tree.exists("one/a") && h.tree.exists("two/b") && h.tree.exists("three/c"));
        // Refused findings are deselected just like cleaned ones; the unrelated "four" stays.
        EXPECT_EQ(controller->selection.get(), (std::set<std::string>{h.tree / "four"}));
    }
}

TEST(DeveloperCleanupTest, EmptyListIsHandedOffWithoutARun) {
    EngineHarness h;
    auto controller = std::make_shared<SelectionHolder>();
    controller->selection.set({h.tree / "one"});
    // Even with nothing to clean, the completion runs once and the outcome is published, so a
    // caller waiting for an answer gets one.
    const FindingsRun result = cleanFindings(h, {}, controller);
    ASSERT_TRUE(result.outcome.has_value());
    EXPECT_EQ(result.completions, 1);
    EXPECT_TRUE(result.outcome->entries.empty());
    EXPECT_EQ(h.engine().lastOutcome.get(), result.outcome);
    EXPECT_FALSE(result.lockTaken);
    EXPECT_EQ(controller->selection.get(), (std::set<std::string>{h.tree / "one"}));

    const FindingsRun again = cleanFindings(h, {}, controller);
    ASSERT_TRUE(again.outcome.has_value());
    // Two empty outcomes still have different ids, so they can be told apart.
    EXPECT_NE(again.outcome->id, result.outcome->id);
}

TEST(DeveloperCleanupTest, ControllerReleasedDuringTheRunStillGetsTheOutcomeHandedOn) {
    EngineHarness h;
    h.tree.file("cache/a", "aaaa");
    auto controller = std::make_shared<SelectionHolder>();
    const DeveloperFinding cache = developerFinding(h, "cache", {part(h, "cache/a", 4)});
    controller->selection.set({cache.id()});
    // Runs after the call but before the queue is drained: the lock is already taken and there is
    // no outcome yet. Resetting the only owner here makes the weak pointer in the deselect
    // callback come up empty when the run ends.
    const FindingsRun result = cleanFindings(h, {cache}, controller, [&](const FindingsRun& running) {
        EXPECT_TRUE(running.lockTaken && !running.outcome);
        controller.reset();
    });
    ASSERT_TRUE(result.outcome.has_value());
    EXPECT_EQ(result.completions, 1);
    EXPECT_EQ(describe(*result.outcome, h.tree.path()), (Lines{"cache/a deleted 4: " + deletedText}));
    EXPECT_FALSE(h.tree.exists("cache/a"));
}

}  // namespace
}  // namespace sorvel
