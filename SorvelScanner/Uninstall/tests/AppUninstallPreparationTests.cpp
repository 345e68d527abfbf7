/*
 * Exercises the step between choosing an app's files and deleting them: the app is asked to quit,
 * a bounded poll waits for it, the requests are read again from disk, and only then does cleanup
 * run. A fixture supplies a reviewed app and records either stop messages or a cleanup outcome,
 * while a fake desk stands in for the running apps and the timer. Sleeps advance only when a test
 * wakes the desk, so each poll is deliberate. The engine's lock spans the wait and must be
 * released on each path that ends without deleting. The final test drives the quit routine
 * directly, without the preparation around it.
 */
#include "UninstallFixture.h"

#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Uninstall/AppUninstallPreparation.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

namespace sorvel {
namespace {

using testing::deletedText;
using testing::describe;
using testing::QuitDesk;
using testing::UninstallHarness;
using Lines = std::vector<std::string>;

// Shared by the direct checks of the refreshed requests and the full run, which must report the
// same wording.
const std::string changedFilesText =
    "Selected files changed while the app was closing. Nothing was deleted. Refresh the inventory and review them "
    "again.";

// An app with Library data, inspected, its every component selected, and a preparation over the engine.
struct PreparedApp {
    // The harness and desk come before the preparation, which is built from both, so they are
    // destroyed after it.
    UninstallHarness h;
    QuitDesk desk;
    std::unique_ptr<AppUninstallPreparation> preparation;
    InstalledApplication app;
    std::vector<CleanupRequest> requests;
    std::vector<std::string> stops;
    std::optional<CleanupOutcome> outcome;

    PreparedApp() {
        h.install("Tool.app", "com.example.tool");
        h.library("Caches/com.example.tool/blob");
        h.library("Preferences/com.example.tool.plist");
        app = h.app("Tool");
        h.useHelper(false);
        const auto inspection = h.inspect(app);
        // The requests keep component order, which the tests rely on: 0 is the bundle, 1 the cache
        // folder and 2 the preferences file.
        requests = inspection.cleanupRequests(inspection.removablePaths());
        preparation = std::make_unique<AppUninstallPreparation>(h.engine(), desk.quit());
    }
    void start() { start(app, requests); }
    void start(const InstalledApplication& which, std::vector<CleanupRequest> these) {
        // Both callbacks write into this object, so it has to stay in place while a preparation is
        // under way. One collects the reasons for stopping, the other the result of a cleanup that
        // ran.
        preparation->start(
            which, std::move(these), [this](const std::string& text) { stops.push_back(text); },
            [this](const CleanupOutcome& result) { outcome = result; });
    }
    void finishCleanup() {
        // Runs queued work until the outcome arrives, so it suits tests that expect a cleanup;
        // those that expect a stop run the pending work once and check that no outcome appeared.
        h.drainUntil([&] { return outcome.has_value(); });
    }
    CleanupRunningApp running(std::int32_t pid = 100) const {
        // The identifier and the location both match the app under test, so a running app made
        // here is recognised as the one being uninstalled.
        return QuitDesk::app(pid, "Tool", {"com.example.tool"}, true, app.url);
    }
};

TEST(AppUninstallPreparationTest, AnAppNotRunningIsCheckedAgainAndUninstalledAtOnce) {
    PreparedApp p;
    p.start();
    // With no matching app running there is nobody to ask and no sleep, so the wait is already
    // over when start returns.
    EXPECT_TRUE(p.desk.asked.empty());
    EXPECT_FALSE(p.preparation->waiting.get());
    p.finishCleanup();
    ASSERT_TRUE(p.outcome);
    // The bundle's size is taken from its request because it depends on the harness; the two
    // Library files were written without explicit content, which comes to 4 bytes each.
    EXPECT_EQ(describe(*p.outcome, p.h.tree.path()),
              (Lines{"Applications/Tool.app deleted " + std::to_string(p.requests[0].bytes) + ": " + deletedText,
                     "home/Library/Caches/com.example.tool deleted 4: " + deletedText,
                     "home/Library/Preferences/com.example.tool.plist deleted 4: " + deletedText}));
    EXPECT_FALSE(p.h.tree.exists("Applications/Tool.app"));
    EXPECT_TRUE(p.stops.empty());
    EXPECT_FALSE(p.preparation->message.get());
}

TEST(AppUninstallPreparationTest, HoldsTheLockWhileTheAppClosesThenUninstalls) {
    PreparedApp p;
    // The second app has another identifier and no place inside the bundle, so it must be neither
    // asked to quit nor waited for.
    p.desk.apps = {p.running(100), QuitDesk::app(200, "Unrelated", {"com.example.other"})};
    p.desk.onAsk = nullptr;  // the app shows a Save dialog first
    p.start();
    EXPECT_EQ(p.desk.asked, (std::vector<std::int32_t>{100}));
    EXPECT_TRUE(p.preparation->waiting.get());
    EXPECT_TRUE(p.preparation->hasTask());
    EXPECT_EQ(p.preparation->message.get(), "Waiting for Tool to close… Save your work if prompted.");
    // The lock is held from the start of the wait, not from the first deletion, so no other
    // operation can begin while the user is still saving.
    EXPECT_TRUE(p.h.engine().busy.get());
    EXPECT_EQ(p.h.engine().statusText(), "Waiting for Tool to close…");

    // Two polls pass with the app still open; the bundle must survive them.
    p.desk.wake();
    p.desk.wake();
    EXPECT_TRUE(p.h.tree.exists("Applications/Tool.app"));
    p.desk.close(100);  // the user saved and the app quit
    // Closing the app changes nothing by itself; the next wake is what lets the poll see that it
    // has gone.
    p.desk.wake();
    EXPECT_FALSE(p.preparation->waiting.get());
    p.finishCleanup();
    EXPECT_EQ(p.outcome->deletedCount(), 3);
    EXPECT_EQ(p.desk.asked, (std::vector<std::int32_t>{100}));  // asked once
    EXPECT_FALSE(p.h.engine().busy.get());
}

TEST(AppUninstallPreparationTest, AHelperThatCannotBeAskedStopsTheUninstallAfterTheLastPoll) {
    PreparedApp p;
    // The app quits when asked; its background helper inside the bundle cannot be asked and stays.
    p.desk.apps = {p.running(100), QuitDesk::app(101, "Tool Helper", {"com.example.tool.helper"}, false,
                                                 p.app.url.appending("Contents/Library/Helper.app"))};
    p.start();
    // The message names the helper and not the app, because the app closed as soon as it was asked
    // and the text lists what is still running.
    EXPECT_EQ(p.preparation->message.get(), "Waiting for Tool Helper to close… Save your work if prompted.");
    // The poll is bounded: waking until no sleep is left takes exactly the limit, after which the
    // uninstall gives up.
    EXPECT_EQ(p.desk.wakeAll(), ownerQuitPollLimit);
    EXPECT_EQ(p.stops, (Lines{"Tool or its background helpers did not close. Nothing was deleted. Finish any Save "
                              "dialog, then try again."}));
    EXPECT_EQ(p.desk.asked, (std::vector<std::int32_t>{100}));
    EXPECT_FALSE(p.preparation->waiting.get());
    EXPECT_FALSE(p.preparation->hasTask());
    EXPECT_FALSE(p.h.engine().busy.get());
    // Gives any cleanup that had been queued by mistake the chance to run, so the missing outcome
    // below really means that none was started.
    p.h.executor.runPending();
    EXPECT_FALSE(p.outcome);
    EXPECT_TRUE(p.h.tree.exists("Applications/Tool.app/Contents/Info.plist"));
}

TEST(AppUninstallPreparationTest, CancellingTheWaitReleasesTheLockAndDeletesNothing) {
    PreparedApp p;
    p.desk.apps = {p.running(100)};
    p.desk.onAsk = nullptr;
    p.start();
    // Cancelling requests the stop; the message and the release of the lock are checked once the
    // sleeping poll has been woken.
    p.preparation->cancel();
    p.desk.wake();  // the timer ends the sleep as soon as its stop is requested
    EXPECT_EQ(p.stops,
              (Lines{"Uninstall cancelled. Nothing was deleted. Apps already asked to quit may still close."}));
    EXPECT_FALSE(p.preparation->waiting.get());
    EXPECT_FALSE(p.h.engine().busy.get());
    p.h.executor.runPending();
    EXPECT_FALSE(p.outcome);
    EXPECT_TRUE(p.h.tree.exists("home/Library/Caches/com.example.tool/blob"));
}

// A start that cannot go ahead must return without a message, without touching the lock and
// without even listing the running apps, so the caller sees no trace of it.
TEST(AppUninstallPreparationTest, DeclinedStartsChangeNothing) {
    struct Case {
        std::string name;
        std::function<void(PreparedApp&)> start;
    };
    const std::vector<Case> cases = {
        {"no identifier",
         [](PreparedApp& p) {
             auto app = p.app;
             app.bundleID.reset();
             p.start(app, p.requests);
         }},
        {"an empty identifier",
         [](PreparedApp& p) {
             auto app = p.app;
             app.bundleID = "";
             p.start(app, p.requests);
         }},
        {"no request for the bundle itself",
         [](PreparedApp& p) {
             // Skipping the first request leaves the Library items without the bundle, which is
             // not an uninstall and is declined.
             p.start(p.app, {p.requests.begin() + 1, p.requests.end()});
         }},
        {"another operation holds the lock",
         [](PreparedApp& p) {
             // The lock is taken under another name first; the status must still read that name
             // afterwards, showing that the declined start did not overwrite it.
             ASSERT_TRUE(p.h.engine().beginExternalOperation("Moving"));
             p.start();
             EXPECT_EQ(p.h.engine().statusText(), "Moving");
         }},
    };
    for (const auto& c : cases) {
        // Each case gets its own tree, engine and desk, so the lock held in the last case cannot
        // affect another.
        PreparedApp p;
        // The app is running in each case, so the empty list of asked apps proves that the start
        // was declined rather than that there was nobody to ask.
        p.desk.apps = {p.running(100)};
        c.start(p);
        EXPECT_FALSE(p.preparation->waiting.get()) << c.name;
        EXPECT_FALSE(p.preparation->message.get()) << c.name;
        EXPECT_TRUE(p.desk.asked.empty()) << c.name;
        EXPECT_EQ(p.desk.listings, 0) << c.name;
        EXPECT_TRUE(p.stops.empty()) << c.name;
        EXPECT_FALSE(p.outcome) << c.name;
    }

    // A start while one waits is ignored; the first one goes on.
    PreparedApp p;
    p.desk.apps = {p.running(100)};
    p.desk.onAsk = nullptr;
    p.start();
    p.start();
    EXPECT_EQ(p.desk.asked.size(), 1u);
    p.desk.close(100);
    p.desk.wake();
    p.finishCleanup();
    EXPECT_EQ(p.outcome->deletedCount(), 3);
}

TEST(AppUninstallPreparationTest, RequestsAreReadAgainAfterTheAppClosed) {
    PreparedApp p;
    const std::string preferences = p.h.tree / "home/Library/Preferences/com.example.tool.plist";
    const std::string cache = p.h.tree / "home/Library/Caches/com.example.tool";

    // Nothing changed: the same requests with their manifests.
    EXPECT_EQ(AppUninstallPreparation::refreshedRequests(p.requests, p.app), p.requests);

    // The app rewrote its preferences in place while quitting: kept, with the new identity and reviewed anew.
    p.h.tree.file("home/Library/Preferences/com.example.tool.plist", "rewritten preferences");
    // Writing in place keeps the same file but changes its size, so the request survives with a
    // fresh identity. Its manifest described the old content and is dropped, while the untouched
    // cache keeps its own.
    auto refreshed = AppUninstallPreparation::refreshedRequests(p.requests, p.app);
    ASSERT_EQ(refreshed.size(), 3u);
    EXPECT_EQ(refreshed[2].expected, p.h.tree.identity("home/Library/Preferences/com.example.tool.plist"));
    EXPECT_FALSE(refreshed[2].reviewedItem);
    EXPECT_TRUE(refreshed[1].reviewedItem);

    // Turns the result into text so that an unexpected success reads as accepted in the failure
    // output. Identity errors are not caught here, which keeps the two kinds of failure apart.
    auto refusal = [&] {
        try {
            AppUninstallPreparation::refreshedRequests(p.requests, p.app);
            return std::string("accepted");
        } catch (const ReviewFailure& failure) {
            return failure.reason();
        }
    };
    // Replaced by another file.
    std::filesystem::rename(preferences, preferences + ".old");
    // The old file was moved aside and still exists, so the new one at the same path is a
    // different file and counts as replaced, not rewritten.
    p.h.tree.file("home/Library/Preferences/com.example.tool.plist", "data");
    EXPECT_EQ(refusal(), changedFilesText);
    // The original is moved back before the next step, so that the refusal there comes from the
    // cache's mode and not from this replacement.
    std::filesystem::remove(preferences);
    std::filesystem::rename(preferences + ".old", preferences);
    // Another owner's kind of change: its mode.
    ::chmod(cache.c_str(), 0700);
    // The recorded mode is put back afterwards with the mask 07777, which keeps the permission
    // bits that chmod takes and drops any others; a value of 040755 would become 0755.
    EXPECT_EQ(refusal(), changedFilesText);
    ::chmod(cache.c_str(), p.requests[1].expected.mode & 07777);
    // Any change of the bundle itself.
    p.h.tree.file("Applications/Tool.app/new", "x");
    EXPECT_EQ(refusal(), changedFilesText);
    // Gone.
    std::filesystem::remove_all(cache);
    // Only the cache request is passed, because the bundle has changed as well and would otherwise
    // be a reason to refuse. A missing file surfaces as an identity error, not as the
    // changed-files text.
    EXPECT_THROW(AppUninstallPreparation::refreshedRequests({p.requests[1]}, p.app), IdentityError);
}

TEST(AppUninstallPreparationTest, ChangedFilesStopTheUninstallWithTheirText) {
    PreparedApp p;
    p.desk.apps = {p.running(100)};
    // The files change in the gap this step protects: after they were reviewed, but before the app
    // counts as closed.
    p.desk.onAsk = [&](const CleanupRunningApp& app) {
        // Quitting, the app replaces its preferences file (saving aside the old one, so its inode stays taken).
        const std::string preferences = p.h.tree / "home/Library/Preferences/com.example.tool.plist";
        std::filesystem::rename(preferences, p.h.tree / "old.plist");
        p.h.tree.file("home/Library/Preferences/com.example.tool.plist", "new");
        p.desk.close(app.processID);
    };
    p.start();
    // No wake is needed: the app closes during the ask, so the second reading of the files and the
    // refusal both happen before start returns.
    EXPECT_EQ(p.stops, (Lines{changedFilesText}));
    EXPECT_FALSE(p.h.engine().busy.get());
    // One replaced preferences file stops the whole uninstall; the unchanged bundle is not removed
    // on its own.
    EXPECT_TRUE(p.h.tree.exists("Applications/Tool.app"));
}

TEST(AppUninstallPreparationTest, QuitOwnersAsksOnceAndWatchesWithABoundedPoll) {
    struct Case {
        std::string name;
        std::function<void(QuitDesk&, std::stop_source&, std::optional<CleanupQuitResult>&)> run;
        // Holds whether the owners closed, the text to show, and the identifiers still running,
        // which are empty on success.
        CleanupQuitResult result;
        // Counts how often the desk had to be woken before the answer came; zero means that the
        // answer was given during the call itself.
        int sleeps;
    };
    const FileURL bundle("/Applications/Tool.app", true);
    const auto tool = QuitDesk::app(100, "Tool", {"com.example.tool"}, true, bundle);
    // Another identifier, but it runs from inside the bundle.
    const auto inside = QuitDesk::app(101, "Tool Agent", {"com.example.agent"}, true, bundle.appending("Agent.app"));
    const std::set<std::string> toolID = {"com.example.tool"};
    const std::vector<Case> cases = {
        {"nothing runs",
         [](QuitDesk&, std::stop_source&, std::optional<CleanupQuitResult>&) {},
         {true, "The selected applications are already closed. Scanning again…", {}},
         0},
        {"both close when asked",
         [&](QuitDesk& desk, std::stop_source&, std::optional<CleanupQuitResult>&) {
             // The agent is matched by its location inside the bundle, since its identifier is a
             // different one. Both leave on being asked, so no sleep is needed.
             desk.apps = {tool, inside};
         },
         {true, "Ready to continue with the selected files.", {}},
         0},
        {"closes while the poll watches",
         [&](QuitDesk& desk, std::stop_source&, std::optional<CleanupQuitResult>&) {
             desk.apps = {tool};
             desk.onAsk = [&desk](const CleanupRunningApp&) { desk.onAsk = nullptr; };
         },
         {true, "Ready to continue with the selected files.", {}},
         3},
        {"closes just before the final listing",
         [&](QuitDesk& desk, std::stop_source&, std::optional<CleanupQuitResult>&) {
             // The app goes during the last allowed sleep, so the listing after the poll finds it
             // closed. That gives a success with its own text, unlike an exit noticed earlier.
             desk.apps = {tool};
             desk.onAsk = nullptr;
         },
         {true, "Applications closed. Scanning again before cleanup…", {}},
         ownerQuitPollLimit},
        {"never closes",
         [&](QuitDesk& desk, std::stop_source&, std::optional<CleanupQuitResult>&) {
             // Uses up the same number of sleeps as the case above; the difference is that the app
             // is still there at the end, so the answer is a failure naming it.
             desk.apps = {tool};
             desk.onAsk = nullptr;
         },
         {false, "Still running: Tool. Save your work or finish quitting, then scan again. No files were removed.",
          toolID},
         ownerQuitPollLimit},
        {"stopped before asking",
         [&](QuitDesk& desk, std::stop_source& stop, std::optional<CleanupQuitResult>&) {
             // The stop is already requested when the call is made, so the answer says that
             // nothing was asked, in contrast to the later case, which warns that apps may still
             // close.
             desk.apps = {tool};
             stop.request_stop();
         },
         {false, "Quit preparation cancelled. No files were removed.", toolID},
         0},
        {"stopped while sleeping",
         [&](QuitDesk& desk, std::stop_source&, std::optional<CleanupQuitResult>&) {
             desk.apps = {tool};
             desk.onAsk = nullptr;
         },
         {false, "Waiting cancelled. Apps that were asked to quit may still close. No files were removed.", toolID},
         1},
    };
    for (const auto& c : cases) {
        QuitDesk desk;
        std::stop_source stop;
        std::optional<CleanupQuitResult> result;
        std::vector<std::vector<std::string>> progress;
        c.run(desk, stop, result);
        // The routine returns before the answer is known whenever it has to sleep; the answer then
        // arrives through the last callback during one of the wakes below.
        desk.quit()(
            "com.example.tool", bundle, [&](const std::vector<std::string>& names) { progress.push_back(names); },
            stop.get_token(), [&](const CleanupQuitResult& answer) { result = answer; });
        int sleeps = 0;
        // Ends when an answer arrives or no sleep is owed, so a routine that forgot to answer
        // fails the assertion below instead of looping forever.
        while (!result && desk.owed() > 0) {
            ++sleeps;
            // These events are chosen by case name, so renaming a case means changing its name
            // here as well. The count rises before the check, so the app closes ahead of the third
            // wake and that poll sees it gone, giving 3 sleeps.
            if (c.name == "closes while the poll watches" && sleeps == 3) desk.close(100);
            if (c.name == "closes just before the final listing" && sleeps == ownerQuitPollLimit) desk.close(100);
            // Requested while the first sleep is pending, so the wake that follows ends the wait
            // after 1 sleep.
            if (c.name == "stopped while sleeping") stop.request_stop();
            desk.wake();
        }
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(*result, c.result) << c.name;
        EXPECT_EQ(sleeps, c.sleeps) << c.name;
        // A case that sleeps must have reported whom it was waiting for; the cases that finish at
        // once make no such promise, and reading the first entry there could find none.
        if (c.sleeps > 0) {
            EXPECT_EQ(progress.front(), (std::vector<std::string>{"Tool"})) << c.name;
        }
    }
}

}  // namespace
}  // namespace sorvel
