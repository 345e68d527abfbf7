#include "EngineHarness.h"

#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/ReviewedDeletion/DeletionFailure.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedDeletion.h"
#include "model/CleanupHistory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace sorvel {
namespace {

using testing::deletedText;
using testing::describe;
using testing::EngineHarness;
using Lines = std::vector<std::string>;

TEST(CleanupCoordinatorTest, EndToEndRunThenRefusesWhileBusy) {
    EngineHarness h;
    h.tree.file("junk/a/one", "12345");
    h.tree.file("junk/b", "xy");
    h.tree.file("loose", "z");
    std::vector<bool> busySeen;
    auto watch = h.engine().busy.observeChanges([&](bool busy) { busySeen.push_back(busy); });

    const auto outcome = h.clean({h.request("junk", 7), h.request("loose", 1)});
    EXPECT_EQ(describe(outcome, h.tree.path()),
              (Lines{"junk deleted 7: " + deletedText, "loose deleted 1: " + deletedText}));
    EXPECT_FALSE(h.tree.exists("junk"));
    EXPECT_FALSE(h.tree.exists("loose"));
    EXPECT_EQ(h.events, (Lines{"post Sorvel.storageChanged", "completion"}));
    EXPECT_FALSE(h.lock.busy());
    EXPECT_FALSE(h.engine().busy.get());
    EXPECT_EQ(busySeen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(h.engine().progress.get());
    EXPECT_EQ(h.engine().lastOutcome.get(), outcome);

    ASSERT_EQ(h.engine().history.get().size(), 1u);
    const CleanupRecord& record = h.engine().history.get().front();
    EXPECT_EQ(record.itemCount, 2);
    EXPECT_EQ(record.bytes, 8);
    EXPECT_EQ(record.notMovedCount, 0);
    EXPECT_EQ(CleanupHistory::load(h.tree.url("history", true)), h.engine().history.get());

    // Another component holds the lock: the second cleanup is refused and changes nothing.
    h.tree.file("second");
    auto token = h.lock.begin("Moving to SSD");
    h.engine().syncWithLock();
    EXPECT_TRUE(h.engine().busy.get());
    const auto refused = h.clean({h.request("second")});
    EXPECT_EQ(describe(refused, h.tree.path()),
              (Lines{"second blocked 0: Another operation is still processing files."}));
    EXPECT_EQ(h.engine().lastOutcome.get(), outcome);
    EXPECT_TRUE(h.tree.exists("second"));
    EXPECT_TRUE(h.lock.busy());
    // An end without the holder's token leaves the other operation's lock alone, and still announces.
    h.engine().endExternalOperation();
    EXPECT_TRUE(h.lock.busy());
    EXPECT_TRUE(h.engine().busy.get());
    EXPECT_EQ(h.events.back(), "post Sorvel.storageChanged");
    h.lock.end(*token);
    h.engine().syncWithLock();
    EXPECT_FALSE(h.engine().busy.get());
}

TEST(CleanupCoordinatorTest, ExternalOperationsAndStatus) {
    EngineHarness h;
    auto& engine = h.engine();
    EXPECT_EQ(engine.statusText(), "Checking reviewed files…");
    EXPECT_TRUE(engine.beginExternalOperation("Moving “Tool” to the drive…"));
    EXPECT_FALSE(engine.beginExternalOperation("Second"));
    EXPECT_EQ(engine.externalLabel.get(), "Moving “Tool” to the drive…");
    EXPECT_EQ(h.lock.label(), "Moving “Tool” to the drive…");
    engine.updateExternalLabel("Copying…");
    EXPECT_EQ(engine.statusText(), "Copying…");
    EXPECT_FALSE(engine.canCancel());
    engine.cancel();
    EXPECT_FALSE(engine.cancellationRequested.get());
    EXPECT_FALSE(engine.updateKeepers({}));
    engine.endExternalOperation();
    EXPECT_FALSE(engine.busy.get());
    EXPECT_FALSE(engine.externalLabel.get());
    EXPECT_FALSE(h.lock.busy());
    EXPECT_EQ(h.events, (Lines{"post Sorvel.storageChanged"}));
    EXPECT_TRUE(engine.updateKeepers({}));
}

TEST(CleanupCoordinatorTest, OrderingAndNesting) {
    struct Case {
        std::string name;
        std::vector<std::string> given;
        Lines ran;
        std::optional<std::string> application = std::nullopt;
    };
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
        h.remove = [&](const ReviewedItem& item, const FilePolicy&) { order.push_back(item.url().path); };
        h.manifest = [](const CleanupRequest& request, const FilePolicy&) {
            return ReviewedItem(request.url, request.reason, "volume", {{"", request.expected}});
        };
        std::optional<FileURL> application;
        if (c.application) application = h.tree.url(*c.application);
        // The uninstall validation reads a fresh inventory; this table is about the order only.
        h.make();
        const auto outcome = h.clean(requests, application);
        Lines ran;
        for (const auto& entry : outcome.entries) ran.push_back(entry.url.path.substr(h.tree.path().size() + 1));
        if (!c.application) {
            EXPECT_EQ(ran, c.ran) << c.name;
            Lines removed;
            for (const auto& path : order) removed.push_back(path.substr(h.tree.path().size() + 1));
            EXPECT_EQ(removed, c.ran) << c.name;
        } else {
            EXPECT_EQ(ran, c.ran) << c.name;  // refused as a whole, but in run order
        }
    }
    EXPECT_EQ(CleanupCoordinator::depth("/"), 1u);
    EXPECT_EQ(CleanupCoordinator::depth("/Users"), 2u);
    EXPECT_EQ(CleanupCoordinator::depth("/Users/a/b"), 4u);
}

TEST(CleanupCoordinatorTest, KeeperRefusals) {
    EngineHarness h;
    h.tree.file("photos/keep.jpg");
    h.tree.file("photos/copy.jpg");
    h.tree.file("other");
    const FileIdentity keep = h.tree.identity("photos/keep.jpg");
    FileIdentity changed = keep;
    changed.size += 1;
    const std::string keeper = h.tree / "photos/keep.jpg";

    auto a = h.request("other");
    a.requiredKeepers = {{keeper, keep}};
    auto b = h.request("photos/copy.jpg");
    b.requiredKeepers = {{keeper, changed}};
    EXPECT_EQ(describe(h.clean({a, b}), h.tree.path()),
              (Lines{"other blocked 0: Retained comparison photo identities disagree. Analyze again.",
                     "photos/copy.jpg blocked 0: Retained comparison photo identities disagree. Analyze again."}));
    EXPECT_TRUE(h.engine().lastOutcome.get());

    auto folder = h.request("photos");
    folder.requiredKeepers = {{keeper, keep}};
    EXPECT_EQ(describe(h.clean({folder}), h.tree.path()),
              (Lines{"photos blocked 0: The selection contains a retained comparison photo."}));
    EXPECT_TRUE(h.tree.exists("photos/copy.jpg"));
    EXPECT_FALSE(h.lock.busy());

    // A keeper named by one request travels to all; a changed keeper refuses in the item's policy.
    b.requiredKeepers = {{keeper, keep}};
    auto c = h.request("other");
    h.tree.file("photos/keep.jpg", "rewritten and longer");
    EXPECT_EQ(describe(h.clean({b, c}), h.tree.path()),
              (Lines{"other failed 0: Not deleted or deletion incomplete: A duplicate keeper changed. Analyze again.",
                     "photos/copy.jpg failed 0: Not deleted or deletion incomplete: A duplicate keeper changed. "
                     "Analyze again."}));
    EXPECT_TRUE(h.tree.exists("other"));
}

TEST(CleanupCoordinatorTest, PreflightRefusals) {
    struct Case {
        std::string name;
        std::string item;  // below the home
        std::vector<RunningApplication> apps;
        RunningProcessSnapshot processes;
        std::optional<std::string> owner;
        std::string outcome;
    };
    const RunningProcessSnapshot none{{}, true};
    const std::string refusedTool =
        "A build or package tool may be using this cache. Close those tools before removing it.";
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
        for (auto app : c.apps) {
            if (app.bundleURL) app.bundleURL->path.replace(0, 4, h.tree / "home");
            h.apps.push_back(app);
        }
        h.processes = c.processes;
        auto request = h.request("home/" + c.item);
        request.ownerBundleID = c.owner;
        const auto outcome = h.clean({request});
        ASSERT_EQ(outcome.entries.size(), 1u) << c.name;
        const auto& entry = outcome.entries.front();
        const std::string got = entry.status == CleanupStatus::deleted
                                    ? "deleted"
                                    : std::string(rawValue(entry.status)) + ": " + entry.message;
        EXPECT_EQ(got, c.outcome) << c.name;
        EXPECT_EQ(h.tree.exists("home/" + c.item), c.outcome != "deleted") << c.name;
    }
}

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
    void enter() {
        std::unique_lock guard(mutex_);
        ++inside_;
        ++entered_;
        peak_ = std::max(peak_, inside_);
        changed_.notify_all();
        changed_.wait(guard, [&] { return released_ > 0; });
        --released_;
        --inside_;
    }
    void release(int count = 1) {
        std::lock_guard guard(mutex_);
        released_ += count;
        changed_.notify_all();
    }
    void waitForEntered(int count) {
        std::unique_lock guard(mutex_);
        changed_.wait(guard, [&] { return entered_ >= count; });
    }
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
    int inside_ = 0, entered_ = 0, peak_ = 0, released_ = 0;
};

TEST(CleanupCoordinatorTest, RevalidationWindowOfSix) {
    EngineHarness h;
    std::vector<CleanupRequest> requests;
    for (int i = 0; i < 8; ++i) {
        h.tree.file("item" + std::to_string(i));
        requests.push_back(h.request("item" + std::to_string(i), 10));
    }
    Gate gate;
    h.manifest = [&](const CleanupRequest& request, const FilePolicy&) {
        gate.enter();
        return ReviewedItem(request.url, request.reason, "volume", {{"", request.expected}});
    };
    h.remove = [](const ReviewedItem&, const FilePolicy&) {};
    h.make();
    std::optional<CleanupOutcome> outcome;
    h.engine().clean(requests, std::nullopt, [&](const CleanupOutcome& result) { outcome = result; });
    h.executor.runPending();
    gate.waitForEntered(6);
    h.executor.runPending();  // nothing has finished, so nothing more starts
    EXPECT_EQ(gate.entered(), 6);
    EXPECT_EQ(h.engine().progress.get()->completed, 0);

    gate.release();
    h.drainUntil([&] { return gate.entered() == 7; });
    EXPECT_EQ(h.engine().progress.get(), (CleanupProgress{CleanupProgress::Phase::checking, 1, 8, 10, 80}));
    gate.release(7);
    h.drainUntil([&] { return outcome.has_value(); });
    EXPECT_EQ(gate.peak(), 6);
    EXPECT_EQ(outcome->deletedCount(), 8);
}

TEST(CleanupCoordinatorTest, CancelledBeforeTheRunStarts) {
    EngineHarness h;
    h.tree.file("a");
    h.tree.file("b");
    std::optional<CleanupOutcome> outcome;
    h.engine().clean({h.request("a"), h.request("b")}, std::nullopt,
                     [&](const CleanupOutcome& result) { outcome = result; });
    EXPECT_TRUE(h.engine().canCancel());
    h.engine().cancel();
    EXPECT_FALSE(h.engine().canCancel());
    EXPECT_EQ(h.engine().statusText(), "Stopping after the current file operation…");
    h.drainUntil([&] { return outcome.has_value(); });
    const std::string stopped = "cancelled 0: Not deleted: cleanup stopped before this item started.";
    EXPECT_EQ(describe(*outcome, h.tree.path()), (Lines{"a " + stopped, "b " + stopped}));
    EXPECT_TRUE(h.tree.exists("a"));
    EXPECT_FALSE(h.engine().cancellationRequested.get());
    EXPECT_TRUE(h.engine().history.get().empty());
}

TEST(CleanupCoordinatorTest, CancelledDuringARemoval) {
    EngineHarness h;
    for (auto name : {"a", "b", "c"}) h.tree.file(name);
    Gate gate;
    h.remove = [&](const ReviewedItem& item, const FilePolicy& policy) {
        gate.enter();
        ReviewedDeletion::remove(item, policy);
    };
    h.make();
    std::optional<CleanupOutcome> outcome;
    h.engine().clean({h.request("a", 1), h.request("b", 2), h.request("c", 3)}, std::nullopt,
                     [&](const CleanupOutcome& result) { outcome = result; });
    h.drainUntil([&] { return gate.entered() == 1; });
    EXPECT_EQ(h.engine().progress.get(), (CleanupProgress{CleanupProgress::Phase::deleting, 0, 3, 0, 6}));
    h.engine().cancel();
    gate.release(3);
    h.drainUntil([&] { return outcome.has_value(); });
    const std::string stopped = "cancelled 0: Not deleted: cleanup stopped before this item started.";
    EXPECT_EQ(describe(*outcome, h.tree.path()),
              (Lines{"a deleted 1: " + deletedText, "b " + stopped, "c " + stopped}));
    EXPECT_TRUE(h.tree.exists("b"));
    ASSERT_EQ(h.engine().history.get().size(), 1u);
    EXPECT_EQ(h.engine().history.get().front().notMovedCount, 2);
}

TEST(CleanupCoordinatorTest, RemovalFailureClassification) {
    struct Case {
        std::string name;
        bool removedContents;
        bool touch;  // the item changed before the failure
        bool cancel;
        std::string status;
    };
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
            if (c.touch) std::filesystem::rename(item.url().path, item.url().path + ".gone");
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
        EXPECT_EQ(describe(*outcome, h.tree.path()),
                  (Lines{"item " + c.status +
                         " 0: Not deleted or deletion incomplete: No deletion was confirmed. It stopped."}))
            << c.name;
        EXPECT_EQ(outcome->deletedBytes(), 0) << c.name;
    }
}

TEST(CleanupCoordinatorTest, RevalidationRefusals) {
    EngineHarness h;
    h.tree.file("changed");
    h.tree.file("reviewed");
    h.tree.file("fine");
    auto changed = h.request("changed");
    changed.expected.inode += 1;
    auto reviewed = h.request("reviewed");
    FileIdentity stale = reviewed.expected;
    stale.size += 1;
    reviewed.reviewedItem = ReviewedItem(reviewed.url, reviewed.reason, "volume", {{"", stale}});
    EXPECT_EQ(describe(h.clean({changed, reviewed, h.request("fine")}), h.tree.path()),
              (Lines{"changed blocked 0: Not deleted: The item changed since the scan. Rescan before reviewing it.",
                     "reviewed blocked 0: Not deleted: The reviewed selection changed. Review this location again.",
                     "fine deleted 0: " + deletedText}));
    EXPECT_TRUE(h.tree.exists("changed"));
    EXPECT_TRUE(h.tree.exists("reviewed"));
}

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
    h.clock = start + std::chrono::milliseconds(3900);
    h.engine().sampleProgress();
    EXPECT_EQ(h.engine().fileActivity.get(), " · 1 entries checked · 0 deleted · 3s");
    EXPECT_FALSE(h.engine().waitingForSystem.get());
    h.clock = start + std::chrono::seconds(30);
    h.engine().sampleProgress();
    EXPECT_TRUE(h.engine().waitingForSystem.get());
    EXPECT_EQ(h.engine().statusText(), "Still processing the current item. Waiting for macOS…");
    gate.release();
    h.drainUntil([&] { return outcome.has_value(); });
    h.engine().sampleProgress();  // no run: nothing changes
    EXPECT_EQ(h.engine().fileActivity.get(), "");
}

}  // namespace
}  // namespace sorvel

namespace sorvel {
namespace {

TEST(CleanupCoordinatorTest, UnwritableFolderAsAnUnprivilegedUser) {
    const std::string report = testing::Unprivileged::run([](const auto&) {
        EngineHarness h;
        h.tree.file("locked/inner/file");
        h.tree.file("open/file");
        ::chmod((h.tree / "locked/inner").c_str(), 0500);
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
