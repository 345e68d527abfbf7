#include "SorvelScanner/Uninstall/tests/UninstallFixture.h"

#include "SorvelApp/Applications/Logic/AppUninstallBatch.h"

#include <gtest/gtest.h>

#include <thread>

namespace sorvel {
namespace {

using testing::deletedText;
using testing::describe;
using testing::QuitDesk;
using testing::UninstallHarness;
using Lines = std::vector<std::string>;
using BatchSelection = AppUninstallBatch::Selection;

// The tail of a described line, after the path: state, bytes, then the message. Tests put the path
// in front of it for each item of an app whose turn never came.
const std::string notStarted = "cancelled 0: Not deleted: uninstall stopped before this app started.";

// Three apps, each with a cache and a preferences file, and a batch over the engine.
struct BatchTree {
    // The batch is built over `h` and `desk`, so both are declared before it and therefore
    // destroyed after it.
    UninstallHarness h;
    QuitDesk desk;
    std::unique_ptr<AppUninstallBatch> batch;
    std::optional<CleanupOutcome> merged;
    // Counts the answers, so that a test can tell one completion from none or from a repeated one.
    int completions = 0;

    explicit BatchTree(bool administrator = false) : administrator_(administrator) {
        for (const std::string name : {"Alpha", "Beta", "Gamma"}) {
            const std::string id = "com.example." + lower(name);
            h.install(name + ".app", id);
            h.library("Caches/" + id + "/blob");
            h.library("Preferences/" + id + ".plist");
        }
        h.useHelper(administrator);
        batch = std::make_unique<AppUninstallBatch>(h.engine(), desk.quit());
    }

    // Selects everything the inspection calls removable, which for these apps is the bundle, the
    // cache folder and the preferences file. The app has to be installed still when this runs.
    BatchSelection selection(const std::string& name, bool needsQuit = false) {
        const auto app = h.app(name);
        const auto inspection = h.inspect(app, administrator_);
        return {app, inspection.cleanupRequests(inspection.removablePaths()), needsQuit};
    }
    // Only Beta can be marked as needing to quit, so the quit tests always have an app that ran
    // before it and one waiting behind it.
    std::vector<BatchSelection> all(bool betaQuits = false) {
        return {selection("Alpha"), selection("Beta", betaQuits), selection("Gamma")};
    }
    void start(std::vector<BatchSelection> selections) {
        // The callback writes into this object, so the tree has to stay where it is until the run
        // has ended.
        batch->start(std::move(selections), [this](const CleanupOutcome& outcome) {
            ++completions;
            merged = outcome;
        });
    }
    // Returns at once if `merged` still holds an earlier outcome; reset it before waiting for a
    // second run.
    void finish() {
        h.drainUntil([&] { return merged.has_value(); });
    }
    // Runs the main thread one step at a time until `reached` holds.
    template <class Reached>
    void stepUntil(Reached reached) {
        // Single steps keep a short-lived state from being passed over, as draining the whole
        // queue could do. When nothing is queued, the pause gives the workers time to post. The
        // limit ends the wait after 200000 turns, at least 20 seconds if each one sleeps.
        for (int spins = 0; !reached() && spins < 200000; ++spins)
            if (!h.executor.runOne()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        ASSERT_TRUE(reached());
    }
    // Reads `merged` without a check, so call it only after `finish`. Paths are described relative
    // to the tree, which keeps the expected texts free of the temporary location.
    Lines lines() const { return describe(*merged, h.tree.path()); }
    // The cache and preferences files hold 4 bytes each, but the bundle's size comes from the
    // inspection, so the caller passes it in.
    static Lines deletedLines(const std::string& app, const std::string& id, std::int64_t bundleBytes) {
        return {"Applications/" + app + ".app deleted " + std::to_string(bundleBytes) + ": " + deletedText,
                "home/Library/Caches/" + id + " deleted 4: " + deletedText,
                "home/Library/Preferences/" + id + ".plist deleted 4: " + deletedText};
    }
    static std::string lower(std::string text) {
        // `std::tolower` is undefined for negative values, which a plain char can hold; hence the
        // cast to unsigned.
        for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }

private:
    bool administrator_;
};

Lines concat(std::initializer_list<Lines> parts) {
    Lines all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(AppUninstallBatchTest, ThreeAppsOneAfterAnotherIntoOneOutcome) {
    for (const bool administrator : {false, true}) {
        BatchTree t(administrator);
        auto selections = t.all();
        // The bundle's request comes first. Its size is read before the start, while the bundle
        // still exists.
        const auto bytes = [&](std::size_t i) { return selections[i].requests.front().bytes; };
        const Lines expected = concat({BatchTree::deletedLines("Alpha", "com.example.alpha", bytes(0)),
                                       BatchTree::deletedLines("Beta", "com.example.beta", bytes(1)),
                                       BatchTree::deletedLines("Gamma", "com.example.gamma", bytes(2))});
        std::vector<CleanupOutcome> announced;
        auto watch =
            t.h.engine().outcomes.subscribe([&](const CleanupOutcome& outcome) { announced.push_back(outcome); });
        t.start(selections);
        // Checked before the executor runs anything: `start` itself sets the running state and the
        // total.
        EXPECT_TRUE(t.batch->running.get());
        EXPECT_EQ(t.batch->total.get(), 3u);
        t.finish();
        EXPECT_EQ(t.lines(), expected) << administrator;
        EXPECT_EQ(t.completions, 1);
        // The index counts the apps already dealt with, so it ends equal to the total, while the
        // name stays that of the last app.
        EXPECT_EQ(t.batch->index.get(), 3u);
        EXPECT_EQ(t.batch->appName.get(), "Gamma");
        EXPECT_FALSE(t.batch->running.get());
        EXPECT_EQ(t.batch->lastOutcome.get(), t.merged);
        // The engine's own last outcome is the merged one too, not that of Gamma's run alone.
        EXPECT_EQ(t.h.engine().lastOutcome.get(), t.merged);
        // The three apps' runs end in one announcement, the merged outcome.
        ASSERT_EQ(announced.size(), 1u);
        EXPECT_EQ(announced.front(), t.merged);
        for (const char* app : {"Alpha.app", "Beta.app", "Gamma.app"})
            EXPECT_FALSE(t.h.tree.exists(std::string("Applications/") + app)) << app;
        // Administrator-owned bundles went through the helper, each with its own identifier; the data did not.
        const std::string apps = t.h.tree / "Applications/";
        const Lines throughHelper =
            administrator ? Lines{apps + "Alpha.app com.example.alpha", apps + "Beta.app com.example.beta",
                                  apps + "Gamma.app com.example.gamma"}
                          : Lines{};
        EXPECT_EQ(t.h.helperRemovals, throughHelper) << administrator;
    }
}

TEST(AppUninstallBatchTest, AnAppWhoseSelectionChangedStaysWholeAndTheNextGoesOn) {
    BatchTree t;
    auto selections = t.all();
    // Comes after the inspection, so the file no longer matches Beta's request. That one file is
    // enough to keep all three of Beta's items.
    t.h.library("Preferences/com.example.beta.plist", "rewritten after the review");
    t.start(selections);
    t.finish();
    const Lines lines = t.lines();
    ASSERT_EQ(lines.size(), 9u);
    // Only the changed file carries the specific reason; the bundle and the cache say that the
    // selection as a whole failed.
    EXPECT_EQ(Lines(lines.begin() + 3, lines.begin() + 6),
              (Lines{"Applications/Beta.app blocked 0: Uninstall stopped before making changes because its selection "
                     "could not be validated.",
                     "home/Library/Caches/com.example.beta blocked 0: Uninstall stopped before making changes because "
                     "its selection could not be validated.",
                     "home/Library/Preferences/com.example.beta.plist blocked 0: Not deleted: Files changed after "
                     "review. No action was taken; rescan and review again."}));
    EXPECT_TRUE(t.h.tree.exists("Applications/Beta.app/Contents/Info.plist"));
    EXPECT_TRUE(t.h.tree.exists("home/Library/Caches/com.example.beta/blob"));
    EXPECT_FALSE(t.h.tree.exists("Applications/Gamma.app"));
}

// Each case spoils one thing in an otherwise good start. Where the fault lies in Beta or Gamma,
// Alpha's selection is still valid, so finding Alpha in place shows that one bad app refuses the
// whole list.
TEST(AppUninstallBatchTest, RefusedStartsChangeNothingAndNeverAnswer) {
    struct Case {
        std::string name;
        std::function<std::vector<BatchSelection>(BatchTree&)> selections;
    };
    const std::vector<Case> cases = {
        {"an empty list", [](BatchTree&) { return std::vector<BatchSelection>{}; }},
        {"the same app twice",
         [](BatchTree& t) {
             // Both selections are valid by themselves; only the repetition is refused.
             return std::vector<BatchSelection>{t.selection("Alpha"), t.selection("Alpha")};
         }},
        {"an app without identifier",
         [](BatchTree& t) {
             auto all = t.all();
             all[1].app.bundleID.reset();
             return all;
         }},
        {"an empty identifier",
         [](BatchTree& t) {
             auto all = t.all();
             all[1].app.bundleID = "";
             return all;
         }},
        {"an app without requests",
         [](BatchTree& t) {
             auto all = t.all();
             all[2].requests.clear();
             return all;
         }},
        {"no request for the bundle",
         [](BatchTree& t) {
             auto all = t.all();
             // Index 0 is the bundle's request, so what remains are requests for the app's data
             // alone.
             all[1].requests.erase(all[1].requests.begin());
             return all;
         }},
        {"the bundle's request without its root",
         [](BatchTree& t) {
             auto all = t.all();
             all[1].requests[0].applicationBundleRoot.reset();
             return all;
         }},
        {"the bundle's request rooted elsewhere",
         [](BatchTree& t) {
             auto all = t.all();
             // The root is present but names Alpha's bundle, so a check for mere presence would
             // let this through.
             all[1].requests[0].applicationBundleRoot = all[0].app.url;
             return all;
         }},
        {"a request without owner",
         [](BatchTree& t) {
             auto all = t.all();
             all[1].requests[2].ownerBundleID.reset();
             return all;
         }},
        {"a request of another app",
         [](BatchTree& t) {
             auto all = t.all();
             // The owner is an app of this same batch, yet the request sits in Beta's selection:
             // owners are matched per app.
             all[1].requests[2].ownerBundleID = "com.example.alpha";
             return all;
         }},
        {"the engine is busy",
         [](BatchTree& t) {
             // The selections here are good. The engine is taken before `start` is called, because
             // the argument is evaluated first.
             EXPECT_TRUE(t.h.engine().beginExternalOperation("Moving"));
             return t.all();
         }},
    };
    for (const auto& c : cases) {
        BatchTree t;
        t.start(c.selections(t));
        // Gives an answer posted to the main thread the chance to arrive, so that zero completions
        // means none was sent.
        t.h.executor.runPending();
        EXPECT_FALSE(t.batch->running.get()) << c.name;
        EXPECT_EQ(t.batch->total.get(), 0u) << c.name;
        EXPECT_EQ(t.completions, 0) << c.name;
        EXPECT_TRUE(t.h.tree.exists("Applications/Alpha.app")) << c.name;
    }

    // A start while a batch runs is ignored.
    BatchTree t;
    t.start({t.selection("Alpha")});
    // Lists all three apps, but the running batch keeps its own list: three entries, a total of 1,
    // and Beta untouched.
    t.start(t.all());
    t.finish();
    EXPECT_EQ(t.merged->entries.size(), 3u);
    EXPECT_EQ(t.batch->total.get(), 1u);
    EXPECT_TRUE(t.h.tree.exists("Applications/Beta.app"));
}

TEST(AppUninstallBatchTest, CancelWhileTheSecondAppIsDeletedEndsAfterIt) {
    BatchTree t;
    auto selections = t.all();
    t.start(selections);
    // An index of 1 means Alpha is done; `canCancel` adds that the engine has a run that can be
    // stopped, here Beta's.
    t.stepUntil([&] { return t.batch->index.get() == 1 && t.h.engine().canCancel(); });
    t.batch->cancel();
    EXPECT_TRUE(t.batch->cancelled.get());
    t.finish();
    const Lines lines = t.lines();
    ASSERT_EQ(lines.size(), 9u);
    // The second app's entries are the engine's for its stopped run; the third app never started.
    for (std::size_t i = 3; i < 6; ++i)
        EXPECT_EQ(lines[i].find("uninstall stopped before this app"), std::string::npos);
    // Apps that never started still get an entry for each request, so the outcome accounts for all
    // nine items.
    EXPECT_EQ(Lines(lines.begin() + 6, lines.end()),
              (Lines{"Applications/Gamma.app " + notStarted, "home/Library/Caches/com.example.gamma " + notStarted,
                     "home/Library/Preferences/com.example.gamma.plist " + notStarted}));
    EXPECT_TRUE(t.h.tree.exists("Applications/Gamma.app"));
    EXPECT_FALSE(t.batch->running.get());
    // Beta counts as dealt with although it was stopped; Gamma does not, which leaves the index at
    // 2 of 3.
    EXPECT_EQ(t.batch->index.get(), 2u);
}

TEST(AppUninstallBatchTest, ABatchGoneMidRunLetsTheEngineAnnounceAgain) {
    BatchTree t;
    std::vector<CleanupOutcome> announced;
    auto watch = t.h.engine().outcomes.subscribe([&](const CleanupOutcome& outcome) { announced.push_back(outcome); });
    t.start(t.all());
    t.stepUntil([&] { return t.batch->index.get() == 1; });
    // Nothing is pumped between this and the next check, so the first announcement has to be made
    // while the batch is being destroyed.
    t.batch.reset();
    // What ran before the batch went is announced once; the run it left behind announces on its own.
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(describe(announced.front(), t.h.tree.path()),
              BatchTree::deletedLines("Alpha", "com.example.alpha", announced.front().entries.front().bytes));
    // The second announcement comes from Beta's run, which continues in the engine without the
    // batch. The engine must then be free again.
    t.h.drainUntil([&] { return announced.size() == 2; });
    EXPECT_FALSE(t.h.engine().busy.get());
}

TEST(AppUninstallBatchTest, CancelWhileTheSecondAppIsAskedToQuit) {
    BatchTree t;
    t.desk.apps = {QuitDesk::app(200, "Beta", {"com.example.beta"})};
    t.desk.onAsk = nullptr;  // Beta shows a Save dialog
    t.start(t.all(true));
    // Beta is asked to quit only when its turn comes, after Alpha has been deleted; the wait
    // therefore passes through Alpha's whole run.
    t.h.drainUntil([&] { return t.batch->preparation().waiting.get(); });
    EXPECT_EQ(t.batch->appName.get(), "Beta");
    EXPECT_EQ(t.h.engine().statusText(), "Waiting for Beta to close…");
    t.batch->cancel();
    EXPECT_EQ(t.batch->preparation().message.get(), "Cancelling… An app already asked to quit may still close.");
    t.batch->cancel();  // a second cancel changes nothing
    t.desk.wake();  // the sleep ends at the stop
    t.finish();
    // Beta was reached and Gamma was not, so their messages differ: Beta's warns that an app
    // already asked may still close.
    const std::string stopped =
        "cancelled 0: Uninstall cancelled. Nothing was deleted. Apps already asked to quit may still close.";
    const Lines lines = t.lines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(Lines(lines.begin() + 3, lines.end()),
              (Lines{"Applications/Beta.app " + stopped, "home/Library/Caches/com.example.beta " + stopped,
                     "home/Library/Preferences/com.example.beta.plist " + stopped,
                     "Applications/Gamma.app " + notStarted, "home/Library/Caches/com.example.gamma " + notStarted,
                     "home/Library/Preferences/com.example.gamma.plist " + notStarted}));
    EXPECT_FALSE(t.h.tree.exists("Applications/Alpha.app"));
    EXPECT_TRUE(t.h.tree.exists("Applications/Beta.app"));
    EXPECT_FALSE(t.h.engine().busy.get());
}

TEST(AppUninstallBatchTest, AnAppThatWillNotQuitIsLeftAndTheNextRuns) {
    BatchTree t;
    t.desk.apps = {QuitDesk::app(200, "Beta", {"com.example.beta"})};
    t.desk.onAsk = nullptr;
    t.start(t.all(true));
    t.h.drainUntil([&] { return t.batch->preparation().waiting.get(); });
    // Beta stays in the desk's list throughout, so the wait can end only by giving up, and the
    // count must equal the poll limit.
    EXPECT_EQ(t.desk.wakeAll(), ownerQuitPollLimit);
    t.finish();
    const std::string blocked = "blocked 0: Beta or its background helpers did not close. Nothing was deleted. Finish "
                                "any Save dialog, then try again.";
    const Lines lines = t.lines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(Lines(lines.begin() + 3, lines.begin() + 6),
              (Lines{"Applications/Beta.app " + blocked, "home/Library/Caches/com.example.beta " + blocked,
                     "home/Library/Preferences/com.example.beta.plist " + blocked}));
    EXPECT_NE(lines[6].find("Gamma.app deleted"), std::string::npos) << lines[6];
    // Giving up on one app is not a cancel: the batch goes on and Gamma is deleted.
    EXPECT_FALSE(t.batch->cancelled.get());
}

TEST(AppUninstallBatchTest, CancelWhenIdleDoesNothingAndANewStartResetsTheRun) {
    BatchTree t;
    // With no run to stop, the request must not be remembered, or it would mark the next start as
    // cancelled.
    t.batch->cancel();
    EXPECT_FALSE(t.batch->cancelled.get());
    t.start({t.selection("Alpha"), t.selection("Beta")});
    t.stepUntil([&] { return t.h.engine().canCancel(); });
    t.batch->cancel();
    t.finish();
    // The flag outlives the run, so the result can still be read as cancelled until another start.
    EXPECT_TRUE(t.batch->cancelled.get());
    ASSERT_TRUE(t.batch->lastOutcome.get());

    // Needed because `finish` waits for `merged` to have a value and would otherwise accept the
    // first run's outcome.
    t.merged.reset();
    t.start({t.selection("Gamma")});
    // Both checks come before any pumping, so `start` itself clears what the previous run left.
    EXPECT_FALSE(t.batch->cancelled.get());
    EXPECT_FALSE(t.batch->lastOutcome.get());
    t.finish();
    // Gamma's bundle, cache folder and preferences file; nothing from the cancelled run is added
    // to the count.
    EXPECT_EQ(t.merged->deletedCount(), 3);
}

}  // namespace
}  // namespace sorvel
