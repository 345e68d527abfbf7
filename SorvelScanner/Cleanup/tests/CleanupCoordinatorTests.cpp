/*
 * Drives the cleanup engine through a harness that supplies a file tree, a lock, a clock, lists of
 * running apps and processes, and an executor whose queue the test drains itself. A run goes from
 * requests through ordering, checks on workers and one removal after another to an outcome, a
 * history record and an announcement. Tests either wait for the whole run with h.clean, or start
 * it on the engine and use a Gate to hold a background step while they look at progress or stop
 * the run. Hooks that replace the manifest or the removal are set first and h.make() is called
 * after them, before the run begins. Expected results are mostly compared as text lines made by
 * describe, so wording, byte counts and order are all part of what is checked.
 */
#include "EngineHarness.h"

#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/ReviewedDeletion/DeletionFailure.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedDeletion.h"
#include "model/CleanupHistory.h"
#include "platform/UserDirectories.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sorvel {
namespace {

using testing::deletedText;
using testing::describe;
using testing::EngineHarness;
using Lines = std::vector<std::string>;

// The requests carry the sizes 7 and 1, and 7 is also what the two files in junk hold ("12345" and
// "xy"). The outcome, the history record and the announcement must all agree on that one run.
TEST(CleanupCoordinatorTest, EndToEndRunThenRefusesWhileBusy) {
    EngineHarness h;
    h.tree.file("junk/a/one", "12345");
    h.tree.file("junk/b", "xy");
    h.tree.file("loose", "z");
    // Each change of the busy state is noted, so the later comparison with true, false also proves
    // that the state did not flicker during the run. The observation is kept in a local so that it
    // lasts as long as the test needs it.
    std::vector<bool> busySeen;
    auto watch = h.engine().busy.observeChanges([&](bool busy) { busySeen.push_back(busy); });

    const auto outcome = h.clean({h.request("junk", 7), h.request("loose", 1)});
    EXPECT_EQ(describe(outcome, h.tree.path()),
              (Lines{"junk deleted 7: " + deletedText, "loose deleted 1: " + deletedText}));
    EXPECT_FALSE(h.tree.exists("junk"));
    EXPECT_FALSE(h.tree.exists("loose"));
    // The order matters here: the storage change is posted before the caller's completion runs.
    EXPECT_EQ(h.events, (Lines{"post Sorvel.storageChanged", "completion"}));
    EXPECT_FALSE(h.lock.busy());
    EXPECT_FALSE(h.engine().busy.get());
    EXPECT_EQ(busySeen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(h.engine().progress.get());
    EXPECT_EQ(h.engine().lastOutcome.get(), outcome);

    ASSERT_EQ(h.engine().history.get().size(), 1u);
    const CleanupRecord& record = h.engine().history.get().front();
    EXPECT_EQ(record.itemCount, 2);
    // The sum of both requests, 7 + 1.
    EXPECT_EQ(record.bytes, 8);
    EXPECT_EQ(record.notMovedCount, 0);
    // Reading the archive back from the folder proves the record reached the disk and not just the
    // list in memory.
    EXPECT_EQ(CleanupHistory::load(h.tree.url("history", true)), h.engine().history.get());

    // Another component holds the lock: the second cleanup is refused and changes nothing.
    h.tree.file("second");
    // The lock is taken directly and not through the engine, so the engine shows itself busy only
    // after syncWithLock. The same call is needed again after the lock is given back.
    auto token = h.lock.begin("Moving to SSD");
    h.engine().syncWithLock();
    EXPECT_TRUE(h.engine().busy.get());
    const auto refused = h.clean({h.request("second")});
    EXPECT_EQ(describe(refused, h.tree.path()),
              (Lines{"second blocked 0: Another operation is still processing files."}));
    // A run refused for being busy leaves the last outcome of the real run in place. The refusal
    // goes to the caller alone.
    EXPECT_EQ(h.engine().lastOutcome.get(), outcome);
    EXPECT_TRUE(h.tree.exists("second"));
    EXPECT_TRUE(h.lock.busy());
    h.lock.end(*token);
    h.engine().syncWithLock();
    EXPECT_FALSE(h.engine().busy.get());
}

// An external operation takes the same lock as a cleanup, with a label in place of progress. While
// it holds the lock a second operation and a change of keepers are refused, and both become
// possible again through the token returned at its start.
TEST(CleanupCoordinatorTest, ExternalOperationsAndStatus) {
    EngineHarness h;
    auto& engine = h.engine();
    // With nothing running and no label set, the status falls back to this text.
    EXPECT_EQ(engine.statusText(), "Checking reviewed files…");
    const auto moving = engine.beginExternalOperation("Moving “Tool” to the drive…");
    ASSERT_TRUE(moving);
    EXPECT_FALSE(engine.beginExternalOperation("Second"));
    EXPECT_EQ(engine.externalLabel.get(), "Moving “Tool” to the drive…");
    EXPECT_EQ(h.lock.label(), "Moving “Tool” to the drive…");
    // The label can change while the operation runs, and the status text follows it at once.
    engine.updateExternalLabel("Copying…");
    EXPECT_EQ(engine.statusText(), "Copying…");
    // A busy engine is not always one that can be stopped: an external operation cannot be
    // cancelled here, and cancel leaves no request behind that might stop a later cleanup.
    EXPECT_FALSE(engine.canCancel());
    engine.cancel();
    EXPECT_FALSE(engine.cancellationRequested.get());
    EXPECT_FALSE(engine.updateKeepers({}));
    engine.endExternalOperation(*moving);
    EXPECT_FALSE(engine.busy.get());
    EXPECT_FALSE(engine.externalLabel.get());
    EXPECT_FALSE(h.lock.busy());
    // Ending the operation posts the storage change once. There is no "completion" line, because
    // no cleanup was asked for.
    EXPECT_EQ(h.events, (Lines{"post Sorvel.storageChanged"}));
    // The same call that was refused above is accepted now, which shows that the lock was the
    // reason.
    EXPECT_TRUE(engine.updateKeepers({}));
}

// Shallower places run before deeper ones, so a folder is handled before anything inside it, and a
// request covered by an earlier one is dropped. With "x/deep/file" and "x" given in that order,
// "x" sorts first and the file then needs no run of its own.
TEST(CleanupCoordinatorTest, OrderingAndNesting) {
    struct Case {
        std::string name;
        std::vector<std::string> given;
        Lines ran;
        std::optional<std::string> application = std::nullopt;
    };
    // Places of equal depth stay in the order they were given, which a sort that is not stable
    // would break. "x/a" must not swallow "x/ab": being inside means sharing the path up to a
    // slash, not merely the leading letters. The same path given twice counts once.
    const std::vector<Case> cases = {
        {"file inside a folder, given first", {"x/deep/file", "x"}, {"x"}},
        {"equal depth keeps the given order", {"x/b", "y/a", "x/a"}, {"x/b", "y/a", "x/a"}},
        {"the same place twice", {"x/a", "x/a"}, {"x/a"}},
        {"letter case makes two places", {"x/Foo", "x/foo"}, {"x/Foo", "x/foo"}},
        {"a sibling sharing a name prefix", {"x/a", "x/ab"}, {"x/a", "x/ab"}},
        {"the application first", {"x/a", "x/b", "Tool.app"}, {"Tool.app", "x/a", "x/b"}, "Tool.app"},
    };
    for (const auto& c : cases) {
        EngineHarness h;
        for (const auto& path : c.given) {
            // A path that another path lies beneath has to be made as a folder. For "x" the other
            // path "x/deep/file" begins with "x/", so "x" becomes a folder; for "x/a" the path
            // "x/ab" does not begin with "x/a/", so both are files.
            const bool holdsAnother = std::any_of(c.given.begin(), c.given.end(), [&](const std::string& other) {
                return other.rfind(path + "/", 0) == 0;
            });
            if (holdsAnother)
                h.tree.folder(path);
            else
                h.tree.file(path);
        }
        std::vector<CleanupRequest> requests;
        for (const auto& path : c.given) requests.push_back(h.request(path));
        std::vector<std::string> order;
        // The removal only records the path. A real one would make the letter case row depend on
        // the disk, since on a volume that ignores case "x/Foo" and "x/foo" are one file and the
        // first removal would take both.
        h.remove = [&](const ReviewedItem& item, const FilePolicy&) { order.push_back(item.url().path); };
        // Stands in for the walk of the item: a manifest with one entry, whose empty relative path
        // means the item itself, carrying the identity the request expects.
        h.manifest = [](const CleanupRequest& request, const FilePolicy&) {
            return ReviewedItem(request.url, request.reason, "volume", {{"", request.expected}});
        };
        std::optional<FileURL> application;
        if (c.application) application = h.tree.url(*c.application);
        // The uninstall validation reads a fresh inventory; this table is about the order only.
        h.make();
        const auto outcome = h.clean(requests, application);
        Lines ran;
        // Cuts off the tree's path and the slash after it, hence the + 1, so that the result can
        // be compared with the short paths of the table.
        for (const auto& entry : outcome.entries) ran.push_back(entry.url.path.substr(h.tree.path().size() + 1));
        if (!c.application) {
            EXPECT_EQ(ran, c.ran) << c.name;
            // The entries of the outcome and the removals that took place are compared separately,
            // so an outcome in the right order cannot hide removals made in another one.
            Lines removed;
            for (const auto& path : order) removed.push_back(path.substr(h.tree.path().size() + 1));
            EXPECT_EQ(removed, c.ran) << c.name;
        } else {
            EXPECT_EQ(ran, c.ran) << c.name;  // refused as a whole, but in run order
        }
    }
    // The root counts as one and each name below it adds one: "/Users/a/b" is the root plus three
    // names, which gives 4.
    EXPECT_EQ(CleanupCoordinator::depth("/"), 1u);
    EXPECT_EQ(CleanupCoordinator::depth("/Users"), 2u);
    EXPECT_EQ(CleanupCoordinator::depth("/Users/a/b"), 4u);
}

// Keepers are the photos that must stay when their duplicates go. Contradictory keepers, or a
// selection that contains one, refuse the whole run before any item is touched, while a keeper
// that changed on disk is found only when each item is checked.
TEST(CleanupCoordinatorTest, KeeperRefusals) {
    EngineHarness h;
    h.tree.file("photos/keep.jpg");
    h.tree.file("photos/copy.jpg");
    h.tree.file("other");
    const FileIdentity keep = h.tree.identity("photos/keep.jpg");
    // The same path with a size one byte larger. Two requests that name one keeper with different
    // identities cannot both be right, so neither is followed.
    FileIdentity changed = keep;
    changed.size += 1;
    const std::string keeper = h.tree / "photos/keep.jpg";

    auto a = h.request("other");
    a.requiredKeepers = {{keeper, keep}};
    auto b = h.request("photos/copy.jpg");
    b.requiredKeepers = {{keeper, changed}};
    // Both items are refused, although each request is consistent on its own. The shallower
    // "other" comes first in the refusal as it would in a run.
    EXPECT_EQ(describe(h.clean({a, b}), h.tree.path()),
              (Lines{"other blocked 0: Retained comparison photo identities disagree. Analyze again.",
                     "photos/copy.jpg blocked 0: Retained comparison photo identities disagree. Analyze again."}));
    // Unlike a refusal for being busy, this one is published as the last outcome.
    EXPECT_TRUE(h.engine().lastOutcome.get());

    // Here the identity is correct, but the keeper lies inside the selected folder and would be
    // deleted along with it.
    auto folder = h.request("photos");
    folder.requiredKeepers = {{keeper, keep}};
    EXPECT_EQ(describe(h.clean({folder}), h.tree.path()),
              (Lines{"photos blocked 0: The selection contains a retained comparison photo."}));
    EXPECT_TRUE(h.tree.exists("photos/copy.jpg"));
    EXPECT_FALSE(h.lock.busy());

    // A keeper named by one request travels to all; a changed keeper refuses in the item's policy.
    b.requiredKeepers = {{keeper, keep}};
    // This request names no keepers at all. It is refused only because the keeper named by the
    // other request protects the whole run, and that keeper is rewritten on the next line, after
    // its identity was taken.
    auto c = h.request("other");
    h.tree.file("photos/keep.jpg", "rewritten and longer");
    EXPECT_EQ(describe(h.clean({b, c}), h.tree.path()),
              (Lines{"other failed 0: Not deleted or deletion incomplete: A duplicate keeper changed. Analyze again.",
                     "photos/copy.jpg failed 0: Not deleted or deletion incomplete: A duplicate keeper changed. "
                     "Analyze again."}));
    EXPECT_TRUE(h.tree.exists("other"));
}

// Each row puts one item below the home and describes what is running at the time. A refusal must
// name its reason and leave the file in place, and the rows that end in "deleted" show where a
// check must not reach.
TEST(CleanupCoordinatorTest, PreflightRefusals) {
    struct Case {
        std::string name;
        std::string item;  // below the home
        std::vector<RunningApplication> apps;
        RunningProcessSnapshot processes;
        std::optional<std::string> owner;
        std::string outcome;
    };
    // An empty process list that is complete. The flag is what tells "no tool runs" from "it is
    // not known which tools run", and the latter refuses a tool cache.
    const RunningProcessSnapshot none{{}, true};
    const std::string refusedTool =
        "A build or package tool may be using this cache. Close those tools before removing it.";
    // Apps block in both directions: a bundle inside the selection, and a selection inside a
    // bundle. An app without a name is called "the running app" in the message. The extension of a
    // preferences file is compared with its letter case, so ".PLIST" is not tied to the running
    // app. For the pip cache "pip3" counts as its tool and "bash" does not.
    const std::vector<Case> cases = {
        {"nothing runs", "stuff/file", {}, none, std::nullopt, "deleted"},
        {"a running bundle inside the selection",
         "stuff",
         {{7, "Editor", std::nullopt, FileURL("HOME/stuff/Editor.app", true)}},
         none,
         std::nullopt,
         "blocked: Not deleted: Quit Editor before removing its files."},
        {"a file inside a running bundle",
         "stuff/Editor.app/Contents/file",
         {{7, std::nullopt, std::nullopt, FileURL("HOME/stuff/Editor.app", true)}},
         none,
         std::nullopt,
         "blocked: Not deleted: Quit the running app before removing its files."},
        {"preferences named after a running app",
         "stuff/com.example.editor.plist",
         {{7, "Editor", "com.example.editor", std::nullopt}},
         none,
         std::nullopt,
         "blocked: Not deleted: Quit the associated application before removing its data."},
        {"the same name with the extension in capitals",
         "stuff/com.example.editor.PLIST",
         {{7, "Editor", "com.example.editor", std::nullopt}},
         none,
         std::nullopt,
         "deleted"},
        {"storage the run attributes to a running owner",
         "stuff/file",
         {{7, "Editor", "com.example.editor", std::nullopt}},
         none,
         "com.example.editor",
         "blocked: Not deleted: Quit Editor before removing its storage."},
        {"a tool cache while the process list is incomplete",
         "Library/Caches/pip/wheel",
         {},
         {{}, false},
         std::nullopt,
         "blocked: Not deleted: Running-tool checks are incomplete. Close builds and package tools, then try again."},
        {"a tool cache while its tool runs",
         "Library/Caches/pip/wheel",
         {},
         {{"pip3"}, true},
         std::nullopt,
         "blocked: Not deleted: " + refusedTool},
        {"a tool cache while other tools run",
         "Library/Caches/pip/wheel",
         {},
         {{"bash"}, true},
         std::nullopt,
         "deleted"},
    };
    for (const auto& c : cases) {
        EngineHarness h;
        h.tree.file("home/" + c.item);
        // Taken by value, because the rows are constant and the bundle path is rewritten for each
        // harness.
        for (auto app : c.apps) {
            // The rows cannot know the path of the tree, so they write "HOME" and its four
            // characters are replaced here: "HOME/stuff/Editor.app" becomes the tree's home
            // followed by "/stuff/Editor.app".
            if (app.bundleURL) app.bundleURL->path.replace(0, 4, h.tree / "home");
            h.apps.push_back(app);
        }
        h.processes = c.processes;
        auto request = h.request("home/" + c.item);
        // An owner set on the request ties the storage to an app even though nothing in the path
        // "stuff/file" names that app.
        request.ownerBundleID = c.owner;
        const auto outcome = h.clean({request});
        ASSERT_EQ(outcome.entries.size(), 1u) << c.name;
        const auto& entry = outcome.entries.front();
        // A deletion is reduced to one word, so its message is not compared in this table. Other
        // results become the status, a colon and the message, as in "blocked: Not deleted: Quit
        // Editor before removing its files."
        const std::string got = entry.status == CleanupStatus::deleted
                                    ? "deleted"
                                    : std::string(rawValue(entry.status)) + ": " + entry.message;
        EXPECT_EQ(got, c.outcome) << c.name;
        // The file must still be there exactly when the row expects something other than a
        // deletion.
        EXPECT_EQ(h.tree.exists("home/" + c.item), c.outcome != "deleted") << c.name;
    }
}

// When the running apps cannot be listed, nobody knows whether the item is in use, so it is left
// alone. The two rows fail the first and the second listing.
TEST(CleanupCoordinatorTest, ARunningAppsListReadInPartRemovesNothing) {
    const std::string unreadable = "The running apps could not be listed: No memory.";
    // The listing that fails: at the start of the run, or again right before the item.
    const std::vector<std::pair<int, std::string>> cases = {
        {1, "Not deleted: " + unreadable},
        {2, "Not deleted or deletion incomplete: " + unreadable},
    };
    for (const auto& [failing, message] : cases) {
        EngineHarness h;
        h.tree.file("home/stuff/file");
        // The number of the listing that fails, counted from 1.
        h.unreadableAppListing = failing;
        const auto outcome = h.clean({h.request("home/stuff")});
        ASSERT_EQ(outcome.entries.size(), 1u) << failing;
        EXPECT_EQ(outcome.entries.front().status, CleanupStatus::blocked) << failing;
        EXPECT_EQ(outcome.entries.front().message, message) << failing;
        EXPECT_TRUE(h.tree.exists("home/stuff/file")) << failing;
        // Makes sure the run got as far as the failing listing, since otherwise the refusal would
        // have come from somewhere else.
        EXPECT_GE(h.appListings, failing);
    }
}

// Listing processes may wait on a busy one: the run's first listings, of its checks before anything is removed, are
// read on workers while the window's thread only drains its queue, and the checks refuse as they did.
TEST(CleanupCoordinatorTest, NoProcessIsListedOnTheWindowsThread) {
    EngineHarness h;
    h.tree.file("home/Library/Caches/pip/wheel/file");
    h.tree.file("home/plain/file");
    h.tree.file("home/project/build/file");
    // The list is complete and names a pip tool, so the pip cache is the one item of the three
    // that is refused.
    h.processes = {{"pip3"}, true};
    auto build = h.request("home/project/build");
    build.projectRoot = h.tree.url("home/project", true);
    // Given first, the pip cache is reported last: below the home it is four names deep, against
    // one for "plain" and two for "project/build". Its refusal does not hold up the other two.
    const auto outcome = h.clean({h.request("home/Library/Caches/pip/wheel"), h.request("home/plain"), build});
    EXPECT_EQ(describe(outcome, h.tree.path() + "/home"),
              (Lines{"plain deleted 0: " + deletedText, "project/build deleted 0: " + deletedText,
                     "Library/Caches/pip/wheel blocked 0: Not deleted: A build or package tool may be using this "
                     "cache. Close those tools before removing it."}));
    EXPECT_GE(h.appListings, 1);
    EXPECT_GE(h.processSnapshots, 1);
    EXPECT_GE(h.developerSnapshots, 1);
    // Without this check the loop below would pass on an empty list and prove nothing.
    ASSERT_FALSE(h.listingThreads.empty());
    for (const auto& thread : h.listingThreads) EXPECT_NE(thread, std::this_thread::get_id());
}

// The process list is marked incomplete, which would refuse a tool cache. A plain file is deleted
// all the same, and the count of zero shows that the list was never read for it.
TEST(CleanupCoordinatorTest, SnapshotOnlyForToolLocations) {
    EngineHarness h;
    h.tree.file("plain");
    h.processes = {{}, false};
    EXPECT_EQ(describe(h.clean({h.request("plain")}), h.tree.path()), (Lines{"plain deleted 0: " + deletedText}));
    EXPECT_EQ(h.processSnapshots, 0);
}

// Blocks background steps until the test lets them go, and counts how many are inside at once.
class Gate {
public:
    // Called on a worker. The step counts itself in, tells the test, and then sleeps until a
    // permit is there. Waiting gives up the mutex, so other steps can enter meanwhile and the peak
    // can rise above one.
    void enter() {
        std::unique_lock guard(mutex_);
        ++inside_;
        ++entered_;
        peak_ = std::max(peak_, inside_);
        // Waiting tests and waiting steps share one condition variable, so everybody has to be
        // woken. Waking a single thread could pick one whose condition is still false and leave
        // the right one asleep.
        changed_.notify_all();
        changed_.wait(guard, [&] { return released_ > 0; });
        // Uses up one permit. Permits are counted and not tied to a step, so one given before a
        // step enters is kept for it.
        --released_;
        --inside_;
    }
    // Adds permits for as many steps as given, whether they are already inside or have yet to
    // come. release(7) with six steps inside therefore also lets a seventh pass straight through
    // later.
    void release(int count = 1) {
        std::lock_guard guard(mutex_);
        released_ += count;
        changed_.notify_all();
    }
    // Blocks the calling thread without draining its queue. A step that still needs a turn of that
    // queue to start would never enter, so the tests use drainUntil to get there.
    void waitForEntered(int count) {
        std::unique_lock guard(mutex_);
        changed_.wait(guard, [&] { return entered_ >= count; });
    }
    // Read under the mutex, because the workers change the count while the test polls it.
    int entered() {
        std::lock_guard guard(mutex_);
        return entered_;
    }
    int peak() {
        std::lock_guard guard(mutex_);
        return peak_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // inside_ rises and falls, entered_ and peak_ only grow, and released_ holds the permits not
    // yet used, not the number ever given. All four are read and changed only under the mutex.
    int inside_ = 0, entered_ = 0, peak_ = 0, released_ = 0;
};

// With eight items to check, six are checked at the same time and the next one starts only when
// one of them has finished.
TEST(CleanupCoordinatorTest, RevalidationWindowOfSix) {
    EngineHarness h;
    std::vector<CleanupRequest> requests;
    for (int i = 0; i < 8; ++i) {
        h.tree.file("item" + std::to_string(i));
        // Ten bytes each, which makes the total of 80 in the progress below.
        requests.push_back(h.request("item" + std::to_string(i), 10));
    }
    Gate gate;
    h.manifest = [&](const CleanupRequest& request, const FilePolicy&) {
        // Holds each check on its worker, so the number of checks inside shows the width of the
        // window.
        gate.enter();
        return ReviewedItem(request.url, request.reason, "volume", {{"", request.expected}});
    };
    h.remove = [](const ReviewedItem&, const FilePolicy&) {};
    h.make();
    std::optional<CleanupOutcome> outcome;
    h.engine().clean(requests, std::nullopt, [&](const CleanupOutcome& result) { outcome = result; });
    // The checks begin once the running apps are listed on a worker.
    h.drainUntil([&] { return gate.entered() == 6; });
    gate.waitForEntered(6);
    h.executor.runPending();  // nothing has finished, so nothing more starts
    EXPECT_EQ(gate.entered(), 6);
    EXPECT_EQ(h.engine().progress.get()->completed, 0);

    // One permit ends one check, which makes room for the seventh. The progress then stands at 1
    // of 8 items and 10 of 80 bytes.
    gate.release();
    h.drainUntil([&] { return gate.entered() == 7; });
    EXPECT_EQ(h.engine().progress.get(), (CleanupProgress{CleanupProgress::Phase::checking, 1, 8, 10, 80}));
    // Six checks are inside and one item has not started, so seven permits are needed to bring the
    // run to its end.
    gate.release(7);
    h.drainUntil([&] { return outcome.has_value(); });
    // The highest number over the whole run: the window also held while it was being refilled.
    EXPECT_EQ(gate.peak(), 6);
    EXPECT_EQ(outcome->deletedCount(), 8);
}

// clean only puts the run on its way, and nothing has been drained when cancel is called. Every
// item must therefore come back as cancelled and still be on the disk.
TEST(CleanupCoordinatorTest, CancelledBeforeTheRunStarts) {
    EngineHarness h;
    h.tree.file("a");
    h.tree.file("b");
    std::optional<CleanupOutcome> outcome;
    h.engine().clean({h.request("a"), h.request("b")}, std::nullopt,
                     [&](const CleanupOutcome& result) { outcome = result; });
    EXPECT_TRUE(h.engine().canCancel());
    h.engine().cancel();
    // A second stop is not offered while the first is being carried out.
    EXPECT_FALSE(h.engine().canCancel());
    EXPECT_EQ(h.engine().statusText(), "Stopping after the current file operation…");
    h.drainUntil([&] { return outcome.has_value(); });
    const std::string stopped = "cancelled 0: Not deleted: cleanup stopped before this item started.";
    EXPECT_EQ(describe(*outcome, h.tree.path()), (Lines{"a " + stopped, "b " + stopped}));
    EXPECT_TRUE(h.tree.exists("a"));
    // The request to stop ends with the run, so it cannot stop the next one.
    EXPECT_FALSE(h.engine().cancellationRequested.get());
    // A run that deleted nothing leaves no record.
    EXPECT_TRUE(h.engine().history.get().empty());
}

// Every removal really removes, each once the test lets it through.
void removeThrough(EngineHarness& h, Gate& gate) {
    // The hook keeps a reference to the gate, so the run has to be over before the gate goes out
    // of scope. Tests that use it wait for the outcome before they return.
    h.remove = [&gate](const ReviewedItem& item, const FilePolicy& policy) {
        // The wait comes before the real removal: as long as the gate reports a removal as entered
        // but not released, its file is still on the disk.
        gate.enter();
        ReviewedDeletion::remove(item, policy);
    };
    h.make();
}

// A stop does not break off the removal that is under way. That item ends as deleted, and the
// items after it are never started.
TEST(CleanupCoordinatorTest, CancelledDuringARemoval) {
    EngineHarness h;
    for (auto name : {"a", "b", "c"}) h.tree.file(name);
    Gate gate;
    removeThrough(h, gate);
    std::optional<CleanupOutcome> outcome;
    h.engine().clean({h.request("a", 1), h.request("b", 2), h.request("c", 3)}, std::nullopt,
                     [&](const CleanupOutcome& result) { outcome = result; });
    h.drainUntil([&] { return gate.entered() == 1; });
    // The total of 6 is 1 + 2 + 3. The first item is being removed but does not count as completed
    // yet.
    EXPECT_EQ(h.engine().progress.get(), (CleanupProgress{CleanupProgress::Phase::deleting, 0, 3, 0, 6}));
    h.engine().cancel();
    // Only one permit should be used. The two to spare mean that if "b" or "c" were started after
    // the stop, the test would fail on the outcome and not hang at the gate.
    gate.release(3);
    h.drainUntil([&] { return outcome.has_value(); });
    const std::string stopped = "cancelled 0: Not deleted: cleanup stopped before this item started.";
    EXPECT_EQ(describe(*outcome, h.tree.path()),
              (Lines{"a deleted 1: " + deletedText, "b " + stopped, "c " + stopped}));
    EXPECT_TRUE(h.tree.exists("b"));
    ASSERT_EQ(h.engine().history.get().size(), 1u);
    // "b" and "c", the two items the stop left in place.
    EXPECT_EQ(h.engine().history.get().front().notMovedCount, 2);
}

// Right before each item the running apps are listed again on a worker: a stop clicked meanwhile leaves that item.
TEST(CleanupCoordinatorTest, AStopWhileAnItemsOwnersAreListedAgainLeavesIt) {
    EngineHarness h;
    for (auto name : {"a", "b"}) h.tree.file(name);
    Gate gate;
    // The first listing checks the whole run; the second is item a's, the third item b's.
    h.onAppListing = [&gate](int listing) {
        if (listing == 3) gate.enter();
    };
    std::optional<CleanupOutcome> outcome;
    h.engine().clean({h.request("a", 1), h.request("b", 2)}, std::nullopt,
                     [&](const CleanupOutcome& result) { outcome = result; });
    // By now "a" is done and the listing for "b" is in progress, so the stop falls between the
    // start of that check and the removal it would have led to.
    h.drainUntil([&] { return gate.entered() == 1; });
    h.engine().cancel();
    gate.release();
    h.drainUntil([&] { return outcome.has_value(); });
    EXPECT_EQ(describe(*outcome, h.tree.path()),
              (Lines{"a deleted 1: " + deletedText,
                     "b cancelled 0: Not deleted: cleanup stopped before this item started."}));
    EXPECT_TRUE(h.tree.exists("b"));
}

// The list of a finished run is made on a worker; a stop clicked meanwhile comes after the run's end and changes
// nothing, while the requests an earlier stop left unanswered are listed as stopped, in request order.
TEST(CleanupCoordinatorTest, AStopWhileTheFinishedListIsMade) {
    const std::string stopped = "cancelled 0: Not deleted: cleanup stopped before this item started.";
    struct Case {
        std::string name;
        int stopDuringRemoval;  // the removal, counted from 1, during which the person stops; 0 when none
        Lines entries;
        // The number of items that the history record must count as left in place.
        std::int64_t notMoved;
    };
    const std::vector<Case> cases = {
        {"ended, then a stop",
         0,
         {"a deleted 1: " + deletedText, "b deleted 2: " + deletedText, "c deleted 3: " + deletedText,
          "d deleted 4: " + deletedText},
         0},
        {"stopped, then a second stop",
         2,
         {"a deleted 1: " + deletedText, "b deleted 2: " + deletedText, "c " + stopped, "d " + stopped},
         2},
    };
    for (const auto& c : cases) {
        EngineHarness h;
        for (auto name : {"a", "b", "c", "d"}) h.tree.file(name);
        Gate gate;
        removeThrough(h, gate);
        std::optional<CleanupOutcome> outcome;
        h.engine().clean({h.request("a", 1), h.request("b", 2), h.request("c", 3), h.request("d", 4)}, std::nullopt,
                         [&](const CleanupOutcome& result) { outcome = result; });
        // How many removals will start: all four without a stop, or those up to and including the
        // one during which the stop comes. For the second row that is 2, so the loop waits for "a"
        // and "b" only.
        const int removals = c.stopDuringRemoval ? c.stopDuringRemoval : 4;
        for (int i = 1; i <= removals; ++i) {
            h.drainUntil([&] { return gate.entered() == i; });
            // Between entering and release the removal is certainly in progress, which is the
            // moment the stop has to hit.
            if (i == c.stopDuringRemoval) h.engine().cancel();
            gate.release();
        }
        // The last removal's end reaches the window: the run finishes and its list goes to a worker.
        h.drainUntil([&] { return h.executor.pendingCount() > 0; });
        ASSERT_TRUE(h.executor.runOne()) << c.name;
        // The run has ended but its completion has not been delivered. This is the gap in which
        // the late stop is tried, and the test has no meaning if the outcome is already here.
        ASSERT_FALSE(outcome) << c.name;
        h.engine().cancel();
        EXPECT_FALSE(h.engine().canCancel()) << c.name;
        // The late stop must not set the request. It is true only in the second row, where the
        // stop during the removal of "b" had already set it.
        EXPECT_EQ(h.engine().cancellationRequested.get(), c.stopDuringRemoval != 0) << c.name;
        h.drainUntil([&] { return outcome.has_value(); });
        ASSERT_TRUE(outcome) << c.name;
        EXPECT_EQ(describe(*outcome, h.tree.path()), c.entries) << c.name;
        EXPECT_FALSE(h.engine().cancellationRequested.get()) << c.name;
        EXPECT_FALSE(h.engine().busy.get()) << c.name;
        ASSERT_EQ(h.engine().history.get().size(), 1u) << c.name;
        EXPECT_EQ(h.engine().history.get().front().notMovedCount, c.notMoved) << c.name;
        // The published last outcome keeps its own copy of what the completion was handed.
        EXPECT_EQ(h.engine().lastOutcome.get(), outcome) << c.name;
    }
}

// What an observer works out of a finishing run's entries is worked out on the engine's worker, and its answer runs
// in the window's turn just before the announcement; the runs of a series are not asked.
TEST(CleanupCoordinatorTest, AnObserversWorkOnTheEntriesIsDoneOnTheWorkerBeforeTheAnnouncement) {
    EngineHarness h;
    for (auto name : {"a", "b", "c"}) h.tree.file(name);
    // Remembered before the run, so that the work on the entries can tell which thread it is on.
    const std::thread::id window = std::this_thread::get_id();
    Lines seen;
    int asked = 0;
    // The hook has three stages: the outer call is counted, the function it returns works on the
    // entries, and the function that one returns delivers the result.
    h.engine().prepareAnnouncement = [&]() -> CleanupEngine::OutcomeWork {
        ++asked;
        return [&](const std::vector<CleanupEntryOutcome>& entries) -> std::function<void()> {
            const std::string where = std::this_thread::get_id() == window ? "window" : "worker";
            const std::string line = "worked out " + std::to_string(entries.size()) + " on the " + where;
            // The finished line is copied into the last stage, since the locals it was made from
            // are gone by the time that stage runs.
            return [&seen, line] { seen.push_back(line); };
        };
    };
    const auto announced = h.engine().outcomes.subscribe(
        [&](const CleanupOutcome& outcome) { seen.push_back("announced " + std::to_string(outcome.entries.size())); });

    h.clean({h.request("a"), h.request("b")});
    // The result has to be in place before the subscriber hears of the outcome, so that it can
    // already be used there.
    EXPECT_EQ(seen, (Lines{"worked out 2 on the worker", "announced 2"}));
    EXPECT_EQ(asked, 1);

    // Cleared so that the series is judged by itself. It gives one announcement with one entry,
    // and the count of the hook's calls stays at 1.
    seen.clear();
    h.engine().beginSeries();
    h.clean({h.request("c")});
    h.engine().endSeries({});
    EXPECT_EQ(seen, (Lines{"announced 1"}));
    EXPECT_EQ(asked, 1);
}

// What is reported after a failed removal depends on what may have been lost. If contents were
// removed or the item is no longer as it was, the result is unconfirmed, even when the person
// stopped the run; cancelled and failed are kept for an item that is untouched.
TEST(CleanupCoordinatorTest, RemovalFailureClassification) {
    struct Case {
        std::string name;
        bool removedContents;
        bool touch;  // the item changed before the failure
        bool cancel;
        std::string status;
    };
    // The last two rows show the order of the checks: a stop with nothing changed is "cancelled",
    // but a stop after contents were removed stays "unconfirmed", because calling it cancelled
    // would suggest that the item is whole.
    const std::vector<Case> cases = {
        {"nothing removed, unchanged", false, false, false, "failed"},
        {"contents removed", true, false, false, "unconfirmed"},
        {"item changed", false, true, false, "unconfirmed"},
        {"stopped, nothing changed", false, false, true, "cancelled"},
        {"stopped after removing contents", true, false, true, "unconfirmed"},
    };
    for (const auto& c : cases) {
        EngineHarness h;
        h.tree.file("item/file");
        Gate gate;
        h.remove = [&](const ReviewedItem& item, const FilePolicy&) {
            // Moves the item away, so its reviewed path no longer leads to it although the failure
            // says that no contents were removed.
            if (c.touch) std::filesystem::rename(item.url().path, item.url().path + ".gone");
            // Holds the failure back until the test has had its chance to stop the run. The stop
            // must be known before the failure is classified.
            gate.enter();
            throw DeletionFailure(c.removedContents, "No deletion was confirmed. It stopped.");
        };
        h.make();
        std::optional<CleanupOutcome> outcome;
        h.engine().clean({h.request("item", 5)}, std::nullopt, [&](const CleanupOutcome& result) { outcome = result; });
        h.drainUntil([&] { return gate.entered() == 1; });
        if (c.cancel) h.engine().cancel();
        gate.release();
        h.drainUntil([&] { return outcome.has_value(); });
        // The request named 5 bytes, yet the line shows 0 whatever the status, because no deletion
        // was confirmed.
        EXPECT_EQ(describe(*outcome, h.tree.path()),
                  (Lines{"item " + c.status +
                         " 0: Not deleted or deletion incomplete: No deletion was confirmed. It stopped."}))
            << c.name;
        EXPECT_EQ(outcome->deletedBytes(), 0) << c.name;
    }
}

// Each item is compared again with what was reviewed, at three levels: the identity from the scan,
// the first entry of the manifest, and the files deep inside it. One refusal does not hold up the
// others, so "fine" is still deleted.
TEST(CleanupCoordinatorTest, RevalidationRefusals) {
    EngineHarness h;
    h.tree.file("changed");
    h.tree.file("reviewed");
    h.tree.file("fine");
    auto changed = h.request("changed");
    // Another inode at the same path means another file, even if everything else about it is
    // equal.
    changed.expected.inode += 1;
    auto reviewed = h.request("reviewed");
    // The expected identity of the request stays correct, and only the manifest's copy differs by
    // one byte. This gives the message about the review and not the one about the scan.
    FileIdentity stale = reviewed.expected;
    stale.size += 1;
    reviewed.reviewedItem = ReviewedItem(reviewed.url, reviewed.reason, "volume", {{"", stale}});
    // A file deep in a reviewed folder rewritten in place with its size and modification time kept: the folder's
    // own identity holds, its walk finds the file's new change time before anything is removed.
    h.tree.file("edited/inner/notes.txt", "before");
    auto edited = h.request("edited");
    // The manifest is captured before the file is rewritten below, so it holds the old change
    // time.
    edited.reviewedItem = ReviewPlan::capture(edited.url, edited.expected, edited.reason,
                                              FilePolicy({}, {}, h.tree.url("home", true)), false);
    const std::string notes = h.tree / "edited/inner/notes.txt";
    struct stat before {};
    ASSERT_EQ(::stat(notes.c_str(), &before), 0);
    // Leaves a gap between the two change times that is large enough to show in the file system's
    // timestamps.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // "after!" has six characters, just like "before", so the size gives nothing away.
    h.tree.file("edited/inner/notes.txt", "after!");
    // utimensat expects the access time first and the modification time second. It can put those
    // two back, but it cannot set the change time, which the system itself moves on; that is the
    // only trace left of the edit.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, notes.c_str(), times, 0), 0);
    EXPECT_EQ(describe(h.clean({changed, reviewed, edited, h.request("fine")}), h.tree.path()),
              (Lines{"changed blocked 0: Not deleted: The item changed since the scan. Rescan before reviewing it.",
                     "reviewed blocked 0: Not deleted: The reviewed selection changed. Review this location again.",
                     "edited blocked 0: Not deleted: Files changed after review. Review this location again; other "
                     "selected locations can continue.",
                     "fine deleted 0: " + deletedText}));
    EXPECT_TRUE(h.tree.exists("changed"));
    EXPECT_TRUE(h.tree.exists("reviewed"));
    EXPECT_TRUE(h.tree.exists("edited/inner/notes.txt"));
}

// The clock belongs to the harness and sampleProgress is called by hand, so half a minute passes
// without any waiting.
TEST(CleanupCoordinatorTest, ProgressWatcherSamples) {
    EngineHarness h;
    h.tree.file("a");
    Gate gate;
    h.remove = [&](const ReviewedItem&, const FilePolicy&) { gate.enter(); };
    h.make();
    std::optional<CleanupOutcome> outcome;
    const auto start = h.clock;
    h.engine().clean({h.request("a")}, std::nullopt, [&](const CleanupOutcome& result) { outcome = result; });
    h.drainUntil([&] { return gate.entered() == 1; });
    // Fractions are cut off and not rounded: 3900 milliseconds are shown as "3s".
    h.clock = start + std::chrono::milliseconds(3900);
    h.engine().sampleProgress();
    EXPECT_EQ(h.engine().fileActivity.get(), " · 1 entries checked · 0 deleted · 3s");
    EXPECT_FALSE(h.engine().waitingForSystem.get());
    // At 3.9 seconds the item did not yet count as waiting for the system; at 30 seconds it does,
    // and the status text changes with it.
    h.clock = start + std::chrono::seconds(30);
    h.engine().sampleProgress();
    EXPECT_TRUE(h.engine().waitingForSystem.get());
    EXPECT_EQ(h.engine().statusText(), "Still processing the current item. Waiting for macOS…");
    gate.release();
    h.drainUntil([&] { return outcome.has_value(); });
    h.engine().sampleProgress();  // no run: nothing changes
    EXPECT_EQ(h.engine().fileActivity.get(), "");
}

// The token decides who may end an operation. Were any caller able to end it, the lock could be
// given away in the middle of a removal and a second run could start beside the first.
TEST(CleanupCoordinatorTest, OnlyTheTokenThatBeganAnOperationEndsIt) {
    EngineHarness h;
    for (auto name : {"a", "b", "late"}) h.tree.file(name);
    Gate gate;
    h.remove = [&](const ReviewedItem& item, const FilePolicy& policy) {
        gate.enter();
        ReviewedDeletion::remove(item, policy);
    };
    h.make();
    auto& engine = h.engine();
    // Begun and ended again just to have a token that is no longer valid.
    const auto earlier = engine.beginExternalOperation("Moving “Tool” to the drive…");
    ASSERT_TRUE(earlier);
    engine.endExternalOperation(*earlier);
    EXPECT_FALSE(engine.busy.get());
    // The ended operation has already posted its storage change. Without this the checks on the
    // events below would count it as well.
    h.events.clear();

    // A stray end during a removal (an earlier operation's token) leaves the run's lock and progress alone.
    std::optional<CleanupOutcome> first;
    // Started with its own callback and not through h.clean, so this run adds no "completion" line
    // to the events. The one expected later comes from the refused request.
    engine.clean({h.request("a", 1), h.request("b", 2)}, std::nullopt,
                 [&](const CleanupOutcome& result) { first = result; });
    h.drainUntil([&] { return gate.entered() == 1; });
    engine.endExternalOperation(*earlier);
    EXPECT_TRUE(h.lock.busy());
    EXPECT_TRUE(engine.busy.get());
    EXPECT_TRUE(engine.progress.get());
    EXPECT_TRUE(h.events.empty());  // nothing ended, nothing announced
    // The ignored end leaves a line in the lock's log, so a stray call can be noticed even though
    // it has no effect.
    EXPECT_EQ(h.lockLog, (Lines{"end ignored: the token is not the holder's"}));

    // So no second operation or cleanup begins while the first runs, and it stays cancellable.
    EXPECT_FALSE(engine.beginExternalOperation("Second"));
    const auto second = h.clean({h.request("late")});
    EXPECT_EQ(describe(second, h.tree.path()), (Lines{"late blocked 0: Another operation is still processing files."}));
    EXPECT_FALSE(first);
    EXPECT_TRUE(engine.canCancel());
    // Neither the stray end nor the refused cleanup disturbed the progress: still the first of two
    // items, with 1 + 2 = 3 bytes in all.
    EXPECT_EQ(engine.progress.get(), (CleanupProgress{CleanupProgress::Phase::deleting, 0, 2, 0, 3}));

    gate.release(2);
    h.drainUntil([&] { return first.has_value(); });
    EXPECT_EQ(describe(*first, h.tree.path()), (Lines{"a deleted 1: " + deletedText, "b deleted 2: " + deletedText}));
    EXPECT_FALSE(h.lock.busy());
    EXPECT_FALSE(engine.busy.get());
    EXPECT_EQ(h.events, (Lines{"completion", "post Sorvel.storageChanged"}));  // the refused one, then the run

    // An operation begun after the run is ended by its own token only.
    const auto next = engine.beginExternalOperation();
    ASSERT_TRUE(next);
    engine.endExternalOperation(*earlier);
    EXPECT_TRUE(engine.busy.get());
    engine.endExternalOperation(*next);
    EXPECT_FALSE(engine.busy.get());
    EXPECT_FALSE(h.lock.busy());
}

// Three pairs of names share a file. Two pairs are removed within one run; the third is split over
// two runs, with a manifest captured before the first of them.
TEST(CleanupCoordinatorTest, ItemsSharingAFileThroughHardLinksAreEachRemoved) {
    // Package stores and node_modules share files: removing one item lowers the link count and moves the change
    // time of the other's file, which is still the file that was reviewed.
    EngineHarness h;
    const std::string caches = "home/Library/Caches/";
    h.tree.file(caches + "com.example.store/blob", "shared contents");
    h.tree.folder(caches + "com.example.project");
    // The blob in the project folder is a second name for the one in the store, so both folders
    // hold the same inode.
    ASSERT_EQ(::link((h.tree / (caches + "com.example.store/blob")).c_str(),
                     (h.tree / (caches + "com.example.project/blob")).c_str()),
              0);
    h.tree.file(caches + "one.db", "x");
    ASSERT_EQ(::link((h.tree / (caches + "one.db")).c_str(), (h.tree / (caches + "two.db")).c_str()), 0);
    h.tree.file(caches + "three.db", "y");
    ASSERT_EQ(::link((h.tree / (caches + "three.db")).c_str(), (h.tree / (caches + "four.db")).c_str()), 0);
    auto cache = [&](const std::string& name) {
        auto request = h.request(caches + name, 1);
        // Marks the request as the cleanup of a cache. The items lie in the caches folder of the
        // home.
        request.cacheCleanup = true;
        return request;
    };
    // A manifest captured at review time, before another cleanup removed the file's other name.
    auto reviewedLater = cache("four.db");
    const FilePolicy policy({}, {}, h.tree.url("home", true));
    FilePolicy cachePolicy = policy;
    // The capture is made under a policy that names this path as a cache root.
    cachePolicy.setCleanupCacheRoots({reviewedLater.url.path});
    // At this point "four.db" still has a link count of 2. Removing "three.db" in the run below
    // brings it to 1 and moves the change time recorded here.
    reviewedLater.reviewedItem =
        ReviewPlan::capture(reviewedLater.url, reviewedLater.expected, reviewedLater.reason, cachePolicy, false);

    EXPECT_EQ(describe(h.clean({cache("com.example.store"), cache("com.example.project"), cache("one.db"),
                                cache("two.db"), cache("three.db")}),
                       h.tree / "home/Library/Caches"),
              (Lines{"com.example.store deleted 1: " + deletedText, "com.example.project deleted 1: " + deletedText,
                     "one.db deleted 1: " + deletedText, "two.db deleted 1: " + deletedText,
                     "three.db deleted 1: " + deletedText}));
    // The manifest is out of date in its link count and change time, yet the item is accepted,
    // because losing another name does not alter the file. In RevalidationRefusals, where the file
    // was rewritten in place, a moved change time does refuse the item.
    EXPECT_EQ(describe(h.clean({reviewedLater}), h.tree / "home/Library/Caches"),
              (Lines{"four.db deleted 1: " + deletedText}));
    for (auto name : {"com.example.store", "com.example.project", "one.db", "two.db", "three.db", "four.db"})
        EXPECT_FALSE(h.tree.exists(caches + name)) << name;
}

// A home that is named through a symbolic link has to be resolved once, at the start, so that the
// places built from it are real paths.
TEST(CleanupCoordinatorTest, AHomeReachedThroughALinkIsCleanedAtItsRealPlace) {
    EngineHarness h;
    h.tree.file("real/home/u/Library/Caches/com.example.app/cache.db");
    h.tree.link("link", h.tree / "real");
    // Sets the home to the path that runs through the link, for as long as this object lives.
    testing::ScopedHome scoped(h.tree / "link/home/u");
    h.home = homeDirectory();
    // The path has already been resolved: "link" is replaced by "real", the folder it points to.
    EXPECT_EQ(h.home->path, h.tree / "real/home/u");
    // Discovery builds its places from the home, as here; none of them may run through the link.
    const FileURL item = h.home->appending("Library/Caches/com.example.app", true);
    CleanupRequest request{item, FileIdentity::read(item), "Cache"};
    request.cacheCleanup = true;
    EXPECT_EQ(describe(h.clean({request}), h.home->path),
              (Lines{"Library/Caches/com.example.app deleted 0: " + deletedText}));
    EXPECT_FALSE(h.tree.exists("real/home/u/Library/Caches/com.example.app"));
}

// An archive that cannot be read may still hold something of value, so the engine reports it and
// leaves the file alone. Cleaning goes on; it is just not recorded.
TEST(CleanupCoordinatorTest, ADamagedHistoryIsReportedAndNeverOverwritten) {
    EngineHarness h;
    // Well-formed JSON, so the failure does not come from the syntax but from what the record
    // says.
    const std::string damaged = R"({"version":1,"records":[{"kind":"archived"}]})";
    h.tree.file("history/cleanup-history.json", damaged);
    h.tree.file("a");
    // Comes after the damaged file is written, since the message is expected before anything has
    // been cleaned.
    h.make();
    auto& engine = h.engine();
    ASSERT_TRUE(engine.historyMessage.get());
    EXPECT_TRUE(
        engine.historyMessage.get()->starts_with("Cleanup history could not be read and will not be overwritten: "))
        << *engine.historyMessage.get();
    const std::string message = *engine.historyMessage.get();
    // Something has to follow the fixed words, namely the reason why the file could not be read.
    EXPECT_GT(message.size(), std::string("Cleanup history could not be read and will not be overwritten: ").size());

    EXPECT_EQ(describe(h.clean({h.request("a", 5)}), h.tree.path()), (Lines{"a deleted 5: " + deletedText}));
    engine.recordToolCleanup(100);
    // Neither the cleanup nor the tool record changed a single byte of the file, and the next
    // check shows that the list in memory did not grow either.
    EXPECT_EQ(h.tree.read("history/cleanup-history.json"), damaged);
    EXPECT_TRUE(engine.history.get().empty());
    EXPECT_EQ(engine.historyMessage.get(), message);
}

// Two troubles are told apart. A save that failed is tried again with the next record, while an
// archive found damaged is not written again by this engine, even if the file is later repaired.
TEST(CleanupCoordinatorTest, AHistoryDamagedLaterIsKeptAndAFailedSaveIsReported) {
    EngineHarness h;
    auto& engine = h.engine();
    EXPECT_FALSE(engine.historyMessage.get());
    engine.recordToolCleanup(10);
    ASSERT_EQ(engine.history.get().size(), 1u);

    // The folder cannot take the archive: the record is not saved, and that is said.
    std::filesystem::remove_all(h.tree / "history");
    h.tree.file("history", "a file where the folder was");
    engine.recordToolCleanup(20);
    ASSERT_TRUE(engine.historyMessage.get());
    EXPECT_TRUE(engine.historyMessage.get()->starts_with("Cleanup history was not saved: "))
        << *engine.historyMessage.get();
    // Still the record of 10 bytes. The one of 20 could not be saved and so is not shown either.
    EXPECT_EQ(engine.history.get().size(), 1u);

    // Saved again: the message goes.
    std::filesystem::remove(h.tree / "history");
    engine.recordToolCleanup(30);
    EXPECT_FALSE(engine.historyMessage.get());
    // The first archive was deleted with its folder, so the record of 30 bytes is the only one.
    // Adding to the list in memory would have given 2.
    EXPECT_EQ(engine.history.get().size(), 1u);  // the archive, not the list in memory, decides

    // Damaged while the engine runs: kept as it is from then on.
    h.tree.file("history/cleanup-history.json", "{");
    engine.recordToolCleanup(40);
    ASSERT_TRUE(engine.historyMessage.get());
    EXPECT_TRUE(
        engine.historyMessage.get()->starts_with("Cleanup history could not be read and will not be overwritten: "));
    // The file is readable again, but the engine has already met the damage. The record of 50
    // bytes must not be written, and the text has to stay exactly as it is.
    h.tree.file("history/cleanup-history.json", R"({"version":1,"records":[]})");
    engine.recordToolCleanup(50);
    EXPECT_EQ(h.tree.read("history/cleanup-history.json"), R"({"version":1,"records":[]})");
}

TEST(CleanupCoordinatorTest, ToolCleanupsAreRecordedAsOneDeletedItem) {
    EngineHarness h;
    auto& engine = h.engine();
    // Zero and negative sizes are not worth a record, and they do not create the archive file
    // either.
    engine.recordToolCleanup(0);
    engine.recordToolCleanup(-5);
    EXPECT_TRUE(engine.history.get().empty());
    EXPECT_FALSE(h.tree.exists("history/cleanup-history.json"));
    engine.recordToolCleanup(4096);
    ASSERT_EQ(engine.history.get().size(), 1u);
    const CleanupRecord& record = engine.history.get().front();
    EXPECT_EQ(record.kind, CleanupRecord::Kind::deleted);
    EXPECT_EQ(record.itemCount, 1);
    EXPECT_EQ(record.bytes, 4096);
    EXPECT_EQ(record.notMovedCount, 0);
    EXPECT_EQ(CleanupHistory::load(h.tree.url("history", true)), engine.history.get());

    // Without a history folder nothing is kept.
    CleanupCoordinator::Providers providers;
    providers.exclusions = [] { return std::vector<std::string>{}; };
    // The third argument is the history folder, and here there is none. The list stays empty even
    // though the size is a valid one.
    CleanupCoordinator none(h.tree.url("home", true), h.tree.url("journals", true), std::nullopt, providers, h.lock,
                            h.executor, {});
    none.recordToolCleanup(4096);
    EXPECT_TRUE(none.history.get().empty());
}

// Places that a deep scan only inspected are remembered until a later deep scan has really
// measured them. The paths are mere names, and nothing is created on the disk.
TEST(CleanupCoordinatorTest, InspectedStorageFollowsDeepScansOnly) {
    EngineHarness h;
    auto& engine = h.engine();
    const FileURL measured("/h/Library/Containers/com.a", true);
    const FileURL unreachable("/h/Library/Containers/com.b", true);
    const FileURL beneathUnavailable("/h/Backups/Device", true);
    // The flag says that the scan was deep; after it come the coverage of the places and the roots
    // that were inspected.
    InspectedStorageScan deep{true, {}, {measured, unreachable, beneathUnavailable}};
    engine.recordInspectedStorage(InspectedStorageScan{false, {}, {measured}});
    EXPECT_TRUE(engine.inspectedStorageRoots().empty());  // a quick scan says nothing
    engine.recordInspectedStorage(deep);
    EXPECT_EQ(engine.inspectedStorageRoots(),
              (std::set<std::string>{measured.path, unreachable.path, beneathUnavailable.path}));
    // The matcher also covers what lies beneath a root, not just the root itself.
    EXPECT_TRUE(engine.inspectedStorageMatcher().contains(measured.path + "/Data/x"));

    // Measured again: forgotten; unreachable, or measured but beneath an unavailable place: kept.
    InspectedStorageScan next{true,
                              {ScanCoverage(measured, CoverageState::measured, ""),
                               ScanCoverage(unreachable, CoverageState::unavailable, ""),
                               ScanCoverage(beneathUnavailable, CoverageState::partial, ""),
                               ScanCoverage(FileURL("/h/Backups", true), CoverageState::unavailable, "")},
                              {}};
    // "com.a" was measured and is dropped. "com.b" is unavailable and stays. The device is only
    // partly covered, and the folder above it is unavailable, so it stays as well.
    engine.recordInspectedStorage(next);
    EXPECT_EQ(engine.inspectedStorageRoots(), (std::set<std::string>{unreachable.path, beneathUnavailable.path}));
    EXPECT_FALSE(engine.inspectedStorageMatcher().contains(measured.path + "/Data/x"));
    // The policy receives the same roots in sorted order, with "/h/Backups" before "/h/Library".
    EXPECT_EQ(engine.currentPolicy().inspectionOnlyRoots,
              (std::vector<std::string>{beneathUnavailable.path, unreachable.path}));
}

// The caller begins the operation and hands its token over, and changeKeeper gives the lock back
// whether the change succeeds or is refused. Otherwise one refused change would leave the engine
// busy.
TEST(CleanupCoordinatorTest, ChangingAKeeperHoldsTheLockAndEndsIt) {
    EngineHarness h;
    h.tree.file("photos/a.jpg", "same");
    h.tree.file("photos/b.jpg", "same");
    const DuplicateFile a(h.tree.url("photos/a.jpg"), h.tree.identity("photos/a.jpg"));
    const DuplicateFile b(h.tree.url("photos/b.jpg"), h.tree.identity("photos/b.jpg"));
    const DuplicateGroup group{"group", {a, b}};
    auto& engine = h.engine();
    ASSERT_TRUE(engine.updateKeepers({group}));
    // Nothing has been chosen yet, and the first file of the group is the keeper.
    EXPECT_EQ(engine.keepers(), (FilePolicy::Keepers{{a.url.path, a.identity}}));

    // Switched: the new keeper replaces the old one, the screen gets the changed group, the lock is given back.
    auto token = engine.beginExternalOperation();
    ASSERT_TRUE(token);
    std::optional<DuplicateGroup> updated;
    engine.changeKeeper(
        group, b.url.path, [&](const DuplicateGroup& changed) { updated = changed; }, *token);
    // The change is finished in a later turn, so the release of the lock is what the test waits
    // for.
    h.drainUntil([&] { return !h.lock.busy(); });
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->keeper(), b);
    EXPECT_EQ(engine.keepers(), (FilePolicy::Keepers{{b.url.path, b.identity}}));
    EXPECT_FALSE(engine.busy.get());
    EXPECT_EQ(h.events, (Lines{"post Sorvel.storageChanged"}));

    // Refused: one blocked entry for the keeper that stays, nothing else changed, the lock given back.
    const DuplicateGroup switched = *updated;
    // Emptied so that a call of the callback after the refusal would be noticed.
    updated.reset();
    token = engine.beginExternalOperation();
    ASSERT_TRUE(token);
    engine.changeKeeper(
        switched, h.tree / "photos/elsewhere.jpg", [&](const DuplicateGroup& changed) { updated = changed; }, *token);
    h.drainUntil([&] { return !h.lock.busy(); });
    EXPECT_FALSE(updated);
    ASSERT_TRUE(engine.lastOutcome.get());
    // The entry names "b.jpg", the keeper that stays, and not the path that was asked for.
    EXPECT_EQ(
        describe(*engine.lastOutcome.get(), h.tree.path()),
        (Lines{"photos/b.jpg blocked 0: Keeper unchanged: The requested keeper is not in this duplicate group."}));
    EXPECT_EQ(engine.keepers(), (FilePolicy::Keepers{{b.url.path, b.identity}}));
    EXPECT_FALSE(engine.busy.get());
}

}  // namespace
}  // namespace sorvel

namespace sorvel {
namespace {

// Run without privileges, because the superuser is not held back by permission bits and the folder
// would not be refused. The results come back as text and are compared out here.
TEST(CleanupCoordinatorTest, UnwritableFolderAsAnUnprivilegedUser) {
    const std::string report = testing::Unprivileged::run([](const auto&) {
        EngineHarness h;
        h.tree.file("locked/inner/file");
        h.tree.file("open/file");
        ::chmod((h.tree / "locked/inner").c_str(), 0500);
        // Mode 0500 lets the folder be read and entered but not changed, so the file in it could
        // not be unlinked. The item as a whole is refused for the sake of this inner folder,
        // before any file is deleted, and "open" is not affected.
        const auto lines = describe(h.clean({h.request("locked"), h.request("open")}), h.tree.path());
        const bool kept = h.tree.exists("locked/inner/file");
        ::chmod((h.tree / "locked/inner").c_str(), 0700);
        std::string text = kept ? "kept\n" : "removed\n";
        for (const auto& line : lines) text += line + "\n";
        return text;
    });
    EXPECT_EQ(report, "kept\n"
                      "locked blocked 0: Not deleted: A selected folder is not writable. No files were deleted.\n"
                      "open deleted 0: " +
                          deletedText + "\n");
}

}  // namespace
}  // namespace sorvel

namespace sorvel {
namespace {

using testing::EngineHarness;

// The listing an item is checked on may have served the items before it; a refusal is given only on a fresh one,
// which serves the refusals right after it.
TEST(CleanupCoordinatorTest, ARefusalIsGivenOnlyOnAFreshListing) {
    const std::string quit = "blocked 0: Not deleted or deletion incomplete: Quit Editor before removing its files.";
    struct Case {
        std::string name;
        bool stillRunning;  // in the fresh listing the refusal asks for
        Lines entries;
        int forgets;  // the run's start, then each refusal on a listing that was not fresh
    };
    // In the first row the listing for "a" shows Editor, the refusal asks for a fresh one, that
    // one is empty, and both items are deleted. In the second the fresh listing still shows
    // Editor, so "a" is refused, and "b" is refused on the same listing without a further one.
    // That makes two forgets in both rows: the start of the run and the doubt about "a".
    const std::vector<Case> cases = {
        {"the app quit meanwhile", false, {"a deleted 0: " + deletedText, "b deleted 0: " + deletedText}, 2},
        {"the app still runs", true, {"a " + quit, "b " + quit}, 2},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        for (auto name : {"a", "b"}) h.tree.file(std::string(name) + "/Editor.app/file");
        // Makes an app whose bundle lies inside the item of that name, so each item has a reason
        // of its own to be refused.
        const auto running = [&h](const char* name) {
            return RunningApplication{7, "Editor", std::nullopt, h.tree.url(std::string(name) + "/Editor.app", true)};
        };
        // Listed from the first item's check on, as a listing that served before would still show it.
        h.onAppListing = [&](int listing) {
            // The first listing, made for the whole run, shows no app. Otherwise the run's opening
            // checks would already refuse both items.
            if (listing == 2) h.apps = {running("a"), running("b")};
        };
        h.onForget = [&] {
            // The first forget belongs to the start of the run, so only the second one, asked for
            // by the refusal, lets the app disappear.
            if (h.forgets > 1 && !c.stillRunning) h.apps.clear();
        };
        EXPECT_EQ(describe(h.clean({h.request("a"), h.request("b")}), h.tree.path()), c.entries) << c.name;
        EXPECT_EQ(h.forgets, c.forgets) << c.name;
    }
}

}  // namespace
}  // namespace sorvel
