/*
 * Drives the leftovers controller through a bench that replaces its finder, its measurements and
 * its background runner. A scan only queues a job; the test then runs that job and the results it
 * posted, so it can look at the published state between any two steps or act in the middle of a
 * measurement. Most cases set up what the finder and the measurements return, scan, and compare
 * the published lists, sizes and selection. The last case uses real files, the standard finder and
 * the cleanup engine instead.
 */
#include "SorvelScanner/Uninstall/tests/UninstallFixture.h"

#include "SorvelScanner/Applications/tests/ApplicationsFixture.h"
#include "SorvelApp/Controllers/AppLeftoversController.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>

namespace sorvel {
namespace {

using Controller = AppLeftoversController;
using PathSet = std::set<std::string>;

FileIdentity folderIdentity(std::int64_t size = 4096) {
    FileIdentity identity;
    identity.mode = S_IFDIR | 0755;
    identity.size = size;
    return identity;
}
FileIdentity fileIdentity(std::int64_t size) {
    FileIdentity identity;
    identity.mode = S_IFREG | 0644;
    identity.size = size;
    return identity;
}
AppLeftover leftover(const std::string& location, const std::string& id, bool folder = true, std::int64_t size = 0) {
    const std::string name = location == "Preferences" ? id + ".plist" : id;
    return {FileURL("/home/u/Library/" + location + "/" + name, folder), id, location,
            folder ? folderIdentity() : fileIdentity(size)};
}

// A controller whose finder, measurements and detached jobs the test drives step by step.
struct Bench {
    QueuedExecutor executor;
    std::deque<std::function<void()>> jobs;
    std::vector<Controller::SearchInputs> searches;
    std::vector<bool> searchesStopped;  // whether each search's token was stopped when its job ran
    std::vector<AppLeftover> found;
    bool findFails = false;
    std::map<std::string, std::optional<Controller::Measurement>> measurements;  // nothing: the measurement throws
    std::vector<std::string> measured;
    std::function<void(const std::string& path)> whileMeasuring = [](const std::string&) {};
    std::vector<std::string> exclusions{"/home/u/Skipped"};
    // Declared last and so destroyed first, while the executor it refers to and the members its
    // environment reads still exist.
    std::unique_ptr<Controller> controller;

    // The environment's functions hold this bench by address, so it must stay where it was built.
    // In return, a test can change found, measurements or exclusions at any time and the next call
    // sees the change.
    Bench() {
        Controller::Environment environment;
        environment.exclusions = [this] { return exclusions; };
        environment.runningOwners = [] { return std::set<std::string>{"com.running.app"}; };
        environment.find = [this](const Controller::SearchInputs& inputs, std::stop_token stop) {
            // Both records are made before the possible throw, so a failed search counts as a
            // search too.
            searches.push_back(inputs);
            searchesStopped.push_back(stop.stop_requested());
            if (findFails) throw std::runtime_error("inventory unreadable");
            return found;
        };
        environment.measure = [this](const FileURL& folder, const std::vector<std::string>&, std::stop_token) {
            measured.push_back(folder.path);
            // The hook runs before the result is looked up and while the measuring job is still
            // under way, so a test can call the controller from the middle of a measurement.
            whileMeasuring(folder.path);
            // A folder the test gave no entry makes at() throw, so every folder that gets measured
            // needs one, even if it is empty.
            const auto& result = measurements.at(folder.path);
            if (!result) throw std::runtime_error("cannot open root");
            return *result;
        };
        environment.background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        controller = std::make_unique<Controller>(
            FileURL("/home/u", true), std::vector<FileURL>{FileURL("/Applications", true)}, executor, environment);
    }
    Controller& c() { return *controller; }

    // Runs the oldest detached job, then what it posted.
    bool step() {
        if (jobs.empty()) return false;
        auto job = std::move(jobs.front());
        jobs.pop_front();
        job();
        // Posted results may start the next job. It stays in the queue for the next step, which is
        // what lets a test stop between searching and measuring.
        executor.runPending();
        return true;
    }
    // Ends only when no job is left, so a hook that asks for a new search each time would keep it
    // running for ever. With no job queued it does not run the executor either; a test that needs
    // posted work run without a job calls runPending itself.
    void settle() {
        while (step()) {}
    }
    // The first flag that holds wins: loading, then measuring, then checked. The failure is added
    // behind it, so a search that threw reads "idle failed" and one whose caller stopped it "idle
    // cancelled".
    std::string state() const {
        const auto& m = *controller;
        std::string text = m.loading.get()     ? "searching"
                           : m.measuring.get() ? "measuring"
                           : m.checked.get()   ? "complete"
                                               : "idle";
        if (m.searchFailure.get())
            text += m.searchFailure.get() == Controller::SearchFailure::failed ? " failed" : " cancelled";
        return text;
    }
};

TEST(AppLeftoversControllerTest, SearchesThenMeasuresFoldersAndTakesFileSizesFromTheirIdentity) {
    Bench b;
    const auto cache = leftover("Caches", "org.gone.one");
    const auto preferences = leftover("Preferences", "org.gone.one", false, 7);
    b.found = {cache, preferences};
    b.measurements[cache.url.path] = Controller::Measurement{300, false};
    std::vector<std::string> states;
    // Records the state at the moment the sizes change, not afterwards. The single "measuring"
    // expected below therefore also shows that the sizes are out before the check counts as
    // complete.
    auto watch = b.c().sizes.observeChanges([&](const auto&) { states.push_back(b.state()); });

    b.c().scan({"com.known.app"});
    EXPECT_EQ(b.state(), "searching");
    b.step();  // the finder runs; the list is published, the folder's measurement goes out
    ASSERT_EQ(b.searches.size(), 1u);
    const auto& inputs = b.searches.front();
    EXPECT_EQ(inputs.home.path, "/home/u");
    EXPECT_EQ(inputs.applicationRoots, (std::vector<FileURL>{FileURL("/Applications", true)}));
    EXPECT_EQ(inputs.exclusions, (std::vector<std::string>{"/home/u/Skipped"}));
    // Running and known identifiers reach the finder separately; the controller does not merge
    // them.
    EXPECT_EQ(inputs.runningIdentifiers, (PathSet{"com.running.app"}));
    EXPECT_EQ(inputs.knownIdentifiers, (PathSet{"com.known.app"}));
    EXPECT_EQ(b.state(), "measuring");
    EXPECT_EQ(b.c().items.get(), (std::vector<AppLeftover>{cache, preferences}));
    // The file's size is known from its identity by now, but it is held back and published
    // together with the folder's.
    EXPECT_TRUE(b.c().sizes.get().empty());
    b.settle();
    EXPECT_EQ(b.state(), "complete");
    EXPECT_EQ(b.c().sizes.get(),
              (std::map<std::string, std::int64_t>{{cache.url.path, 300}, {preferences.url.path, 7}}));
    EXPECT_EQ(b.measured, (std::vector<std::string>{cache.url.path}));  // the file was never opened
    // The sizes together, once: a job measures folder after folder, and clearing sizes that were empty already
    // tells no one.
    EXPECT_EQ(states, (std::vector<std::string>{"measuring"}));
}

TEST(AppLeftoversControllerTest, ThousandsOfLeftoversArePublishedAFewTimesNotOncePerFolder) {
    // Every publication redraws each screen that lists the leftovers: one per folder kept a Home scan over a
    // thousand small leftover folders waiting for minutes.
    Bench b;
    std::map<std::string, std::int64_t> expectedSizes;
    PathSet expectedPartial;
    // Every third leftover is a file, which gives 500 files and 1,000 folders. Of the folders, 10
    // cannot be measured (1, 101, 301 and so on) and 10 are read in part (2, 202, 302 and so on).
    // Numbers such as 201 and 102 divide by three and stay plain files.
    for (int i = 0; i < 1500; ++i) {
        const bool folder = i % 3 != 0;
        const auto item =
            leftover(folder ? "Caches" : "Preferences", "org.gone" + std::to_string(i) + ".app", folder, i);
        const std::string& path = item.url.path;
        b.found.push_back(item);
        if (!folder) {
            expectedSizes[path] = i;
        } else if (i % 100 == 1) {
            b.measurements[path] = std::nullopt;  // cannot be measured
            // A folder that cannot be measured is marked partial but gets no size, so 1,490 sizes
            // and 20 partial paths are expected in the end.
            expectedPartial.insert(path);
        } else {
            const bool inPart = i % 100 == 2;
            b.measurements[path] = Controller::Measurement{10 * i, inPart};
            expectedSizes[path] = 10 * i;
            if (inPart) expectedPartial.insert(path);
        }
    }
    // The number of publications depends on how long the measuring takes, so the test sets only an
    // upper limit. At one publication every quarter second, 40 stand for about ten seconds, far
    // more than these instant measurements need.
    int sizePublications = 0;
    auto watch = b.c().sizes.observeChanges([&](const auto&) { ++sizePublications; });
    b.c().scan({});
    b.settle();
    EXPECT_EQ(b.state(), "complete");
    EXPECT_EQ(b.c().sizes.get(), expectedSizes);
    EXPECT_EQ(b.c().partial.get(), expectedPartial);
    EXPECT_EQ(b.measured.size(), 1000u);
    // Once per quarter second of measuring, against once per leftover (1,500) before.
    EXPECT_LT(sizePublications, 40);
}

TEST(AppLeftoversControllerTest, ASearchAskedForWhileSearchingReplacesIt) {
    Bench b;
    b.found = {leftover("Caches", "org.gone.one", false, 1)};
    // No job has run yet, so the first search counts as running and the second waits. The third
    // takes the place of the second, as only one search can wait: the finder is called for "first"
    // and "third" and never for "second".
    b.c().scan({"first"});
    b.c().scan({"second"});
    b.c().scan({"third"});
    EXPECT_EQ(b.state(), "searching");
    b.step();  // the first search ends stopped; its list is not published; the queued one starts
    // The stop was requested before the job began, yet the finder is still called and returns its
    // list. It is the controller that must throw that list away.
    EXPECT_TRUE(b.searchesStopped.front());
    EXPECT_TRUE(b.c().items.get().empty());
    EXPECT_EQ(b.state(), "searching");
    b.settle();
    ASSERT_EQ(b.searches.size(), 2u);
    EXPECT_EQ(b.searches[1].knownIdentifiers, (PathSet{"third"}));
    EXPECT_EQ(b.state(), "complete");
    EXPECT_EQ(b.c().items.get().size(), 1u);
}

TEST(AppLeftoversControllerTest, ASearchAskedForWhileMeasuringKeepsTheSizesSoFar) {
    Bench b;
    const auto one = leftover("Caches", "org.gone.one");
    const auto two = leftover("Caches", "org.gone.two");
    const auto three = leftover("Caches", "org.gone.three");
    b.found = {one, two, three};
    b.measurements[one.url.path] = Controller::Measurement{10, false};
    b.measurements[two.url.path] = Controller::Measurement{20, false};
    b.measurements[three.url.path] = Controller::Measurement{30, false};
    b.c().scan({});
    b.step();  // listed
    // The person asks again while the second folder is measured.
    b.whileMeasuring = [&](const std::string& path) {
        // Asks from inside the measurement of the second folder. That measurement still returns
        // its 20 bytes, which are kept; the stop takes effect before the third folder.
        if (path == two.url.path) b.c().scan({"again"});
    };
    EXPECT_EQ(b.state(), "measuring");
    b.step();  // the measuring job stops after the second folder; what it measured stays; the queued search starts
    // Without this reset the new search would reach the second folder, ask for another search, and
    // settle would never return.
    b.whileMeasuring = [](const std::string&) {};
    EXPECT_EQ(b.measured, (std::vector<std::string>{one.url.path, two.url.path}));  // nothing after the stop
    EXPECT_EQ(b.state(), "searching");
    EXPECT_EQ(b.c().sizes.get(), (std::map<std::string, std::int64_t>{{one.url.path, 10}, {two.url.path, 20}}));
    EXPECT_FALSE(b.c().checked.get());
    b.settle();
    EXPECT_EQ(b.searches.back().knownIdentifiers, (PathSet{"again"}));
    EXPECT_EQ(b.state(), "complete");
    EXPECT_EQ(b.c().sizes.get().size(), 3u);
}

TEST(AppLeftoversControllerTest, AFailedSearchEmptiesTheListAndSaysSo) {
    Bench b;
    const auto one = leftover("Preferences", "org.gone.one", false, 3);
    b.found = {one};
    b.c().scan({});
    b.settle();
    // Selection and reason are set by hand so that the failed search has something to clear;
    // otherwise the empty sets expected below would prove nothing.
    b.c().selected.set({one.url.path});
    b.c().failureReasons.set({{one.url.path, "Not deleted: busy."}});
    b.findFails = true;
    b.c().scan({});
    // The new search has only been queued, so its failure cannot be known yet.
    EXPECT_FALSE(b.c().searchFailure.get());
    b.settle();
    // Reads "idle" and not "complete": the failure also takes back the checked state of the search
    // that succeeded before.
    EXPECT_EQ(b.state(), "idle failed");
    EXPECT_TRUE(b.c().items.get().empty());
    EXPECT_TRUE(b.c().selected.get().empty());
    EXPECT_TRUE(b.c().failureReasons.get().empty());
    EXPECT_TRUE(b.c().sizes.get().empty());
    // Checking again clears the failure as the new search starts.
    b.findFails = false;
    b.c().scan({});
    EXPECT_EQ(b.state(), "searching");
    b.settle();
    EXPECT_EQ(b.state(), "complete");
}

TEST(AppLeftoversControllerTest, PartlyOrNotMeasuredFoldersAreShownButNeverReady) {
    Bench b;
    const auto partial = leftover("Caches", "org.gone.partial");
    const auto broken = leftover("Application Support", "org.gone.broken");
    const auto whole = leftover("Caches", "org.gone.whole");
    b.found = {partial, broken, whole};
    b.measurements[partial.url.path] = Controller::Measurement{50, true};
    b.measurements[broken.url.path] = std::nullopt;
    b.measurements[whole.url.path] = Controller::Measurement{70, false};
    // Selected before the first search has listed anything. The paths survive the listing because
    // the search finds them, and the two that turn out partial or unmeasurable are dropped once
    // that is known.
    b.c().selected.set({partial.url.path, broken.url.path, whole.url.path});
    b.c().scan({});
    b.settle();
    EXPECT_EQ(b.c().sizes.get(), (std::map<std::string, std::int64_t>{{partial.url.path, 50}, {whole.url.path, 70}}));
    EXPECT_EQ(b.c().partial.get(), (PathSet{partial.url.path, broken.url.path}));
    EXPECT_EQ(b.c().selected.get(), (PathSet{whole.url.path}));
    EXPECT_FALSE(b.c().isReady(partial));
    EXPECT_FALSE(b.c().isReady(broken));
    EXPECT_TRUE(b.c().isReady(whole));
    // The total adds every known size, ready or not: 50 for the folder read in part, 70 for the
    // whole one, and nothing for the one that could not be measured.
    EXPECT_EQ(b.c().totalBytes(b.c().items.get()), 120);
}

TEST(AppLeftoversControllerTest, ALeftoverInASkippedFolderSaysSoAndIsNeverReady) {
    Bench b;
    const auto skipped = leftover("Application Support", "org.gone.sketch");
    const auto other = leftover("Caches", "org.gone.sketch");
    b.found = {skipped, other};
    b.measurements[skipped.url.path] = Controller::Measurement{0, true};
    b.measurements[other.url.path] = Controller::Measurement{70, false};
    // The excluded folder lies above the first leftover and not inside it. Such a leftover goes
    // into the excluded set, while the one under Caches is not touched by the exclusion.
    b.exclusions = {"/home/u/Library/Application Support"};
    b.c().selected.set({skipped.url.path, other.url.path});
    b.c().scan({});
    b.settle();
    EXPECT_EQ(b.c().excluded.get(), (PathSet{skipped.url.path}));
    // Nothing was tried, so nothing failed.
    EXPECT_TRUE(b.c().failureReasons.get().empty());
    EXPECT_EQ(b.c().selected.get(), (PathSet{other.url.path}));
    EXPECT_FALSE(b.c().isReady(skipped));

    // Taken off the list, the folder is measured and offered again.
    b.exclusions = {};
    // The controller asks for the exclusions again with each scan, so emptying the list and
    // scanning is enough; no new controller is needed.
    b.measurements[skipped.url.path] = Controller::Measurement{20'000'000, false};
    b.c().scan({});
    b.settle();
    EXPECT_TRUE(b.c().excluded.get().empty());
    EXPECT_TRUE(b.c().isReady(skipped));
}

TEST(AppLeftoversControllerTest, OnlyReadyLeftoversBecomeRequests) {
    Bench b;
    const auto partial = leftover("Caches", "org.gone.partial");
    const auto unmeasured = leftover("Caches", "org.gone.unmeasured");
    const auto protectedOne = leftover("Caches", "org.gone.protected");
    const auto cache = leftover("Caches", "org.gone.cache");
    const auto preferences = leftover("Preferences", "org.gone.prefs", false, 9);
    b.found = {partial, unmeasured, protectedOne, cache, preferences};
    b.measurements[partial.url.path] = Controller::Measurement{5, true};
    b.measurements[protectedOne.url.path] = Controller::Measurement{6, false};
    b.measurements[cache.url.path] = Controller::Measurement{8, false};
    // This folder is measured in full, so the protection alone is what keeps it from being ready.
    b.c().isProtected = [&](const FileURL& url) { return url == protectedOne.url; };
    // Nothing has been measured, and a leftover without a known size adds 0, even the preferences
    // file whose identity says 9.
    EXPECT_EQ(b.c().totalBytes(b.found), 0);
    b.c().scan({});
    b.step();  // listed
    // Still measuring: none is ready before its size is published.
    b.whileMeasuring = [&](const std::string& path) {
        if (path == cache.url.path) {
            EXPECT_EQ(b.c().readyPaths(), PathSet{});
        }
    };
    // Still in time: the step above only ran the finder, and the folders are measured by the job
    // that settle runs next.
    b.measurements[unmeasured.url.path] = std::nullopt;
    b.settle();
    EXPECT_EQ(b.c().readyPaths(), (PathSet{cache.url.path, preferences.url.path}));

    // The selection is set past any check and holds two paths that are not ready. selectedItems
    // has to filter them out when it is asked, so a stale selection can't reach a cleanup.
    b.c().selected.set({partial.url.path, protectedOne.url.path, cache.url.path, preferences.url.path});
    EXPECT_EQ(b.c().selectedItems(), (std::vector<AppLeftover>{cache, preferences}));
    // All five leftovers go in and two requests come out, in the order of the list. The caller
    // need not filter first.
    const auto requests = b.c().cleanupRequests(b.found);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].url, cache.url);
    // The request carries the identity from the finding, not one read again when the request is
    // made.
    EXPECT_EQ(requests[0].expected, cache.identity);
    EXPECT_EQ(requests[0].reason,
              "Explicitly selected leftover of a removed app (org.gone.cache). No installed owner was found; this "
              "does not prove it is unused.");
    EXPECT_EQ(requests[0].ownerBundleID, "org.gone.cache");
    EXPECT_TRUE(requests[0].ownerBundleIDs.empty());
    EXPECT_TRUE(requests[0].cacheCleanup);
    EXPECT_EQ(requests[0].bytes, 8);
    EXPECT_FALSE(requests[0].applicationBundleRoot);
    EXPECT_FALSE(requests[0].reviewedItem);
    EXPECT_FALSE(requests[1].cacheCleanup);
    EXPECT_EQ(requests[1].bytes, 9);
    // Readiness plays no part here: the four leftovers under Caches are covered whether ready or
    // not, which leaves only the preferences file.
    EXPECT_EQ(b.c().itemsOutside({"/home/u/Library/Caches"}), (std::vector<AppLeftover>{preferences}));
    // Only the leftover itself or a folder above it covers it: not one beneath it, not a name that merely begins
    // the same way.
    EXPECT_EQ(b.c().itemsOutside({cache.url.path, cache.url.path + "/Sub", "/home/u/Library/Cache", "/home/u/Lib"}),
              (std::vector<AppLeftover>{partial, unmeasured, protectedOne, preferences}));
}

TEST(AppLeftoversControllerTest, ACleanupOutcomeTakesOutWhatWentAndKeepsWhyTheRestStayed) {
    Bench b;
    // The slash in the identifier puts both leftovers inside one folder, org.gone.app, so that a
    // single deleted entry for that folder has to take out both.
    const auto inner1 = leftover("Application Support", "org.gone.app/one");
    const auto inner2 = leftover("Application Support", "org.gone.app/two");
    const auto blocked = leftover("Preferences", "org.gone.blocked", false, 2);
    const auto cancelled = leftover("Preferences", "org.gone.cancelled", false, 3);
    b.found = {inner1, inner2, blocked, cancelled};
    // Read in part, so that the partial set has an entry that must go away together with the item.
    b.measurements[inner1.url.path] = Controller::Measurement{1, true};
    b.measurements[inner2.url.path] = Controller::Measurement{1, false};
    b.c().scan({});
    b.settle();
    b.c().selected.set({inner2.url.path, blocked.url.path, cancelled.url.path});
    b.c().failureReasons.set({{inner1.url.path, "earlier"}});

    // One entry for each way an outcome can touch the list: a deleted folder above two items, an
    // item that was blocked, one the cleanup never got to, and a path that is no leftover and must
    // be ignored.
    CleanupOutcome outcome;
    outcome.entries = {{FileURL("/home/u/Library/Application Support/org.gone.app"), CleanupStatus::deleted, "gone", 2},
                       {blocked.url, CleanupStatus::blocked, "Not deleted: An app is using it.", 0},
                       {cancelled.url, CleanupStatus::cancelled, "Not deleted: cleanup stopped.", 0},
                       {FileURL("/elsewhere"), CleanupStatus::failed, "Not a leftover.", 0}};
    b.c().apply(outcome);
    EXPECT_EQ(b.c().items.get(), (std::vector<AppLeftover>{blocked, cancelled}));
    EXPECT_EQ(b.c().sizes.get(), (std::map<std::string, std::int64_t>{{blocked.url.path, 2}, {cancelled.url.path, 3}}));
    EXPECT_TRUE(b.c().partial.get().empty());
    EXPECT_EQ(b.c().failureReasons.get(),
              (std::map<std::string, std::string>{{blocked.url.path, "Not deleted: An app is using it."}}));
    // Blocked and cancelled differ: the blocked item keeps its reason and loses its selection,
    // while the cancelled one stays selected without a reason, ready for another try.
    EXPECT_EQ(b.c().selected.get(), (PathSet{cancelled.url.path}));
    // Its size is known and complete, so it is the recorded reason that keeps it from being ready.
    EXPECT_FALSE(b.c().isReady(blocked));
    EXPECT_TRUE(b.c().isReady(cancelled));

    // A new search keeps the reason and selection of what it finds again, and forgets what it does not.
    b.found = {blocked, cancelled};
    b.c().scan({});
    b.step();
    EXPECT_EQ(b.c().failureReasons.get().size(), 1u);
    EXPECT_EQ(b.c().selected.get(), (PathSet{cancelled.url.path}));
    // The finder already ran in the step above, so this shorter list only counts for the scan
    // after settle. Only then is the blocked item's reason forgotten.
    b.found = {cancelled};
    b.settle();
    b.c().scan({});
    b.settle();
    EXPECT_TRUE(b.c().failureReasons.get().empty());
}

TEST(AppLeftoversControllerTest, RefreshWaitsForEverySearchAndACancelledCallerStopsThem) {
    Bench b;
    b.found = {leftover("Preferences", "org.gone.one", false, 1)};
    std::vector<bool> answers;
    auto answer = [&](bool cancelled) { answers.push_back(cancelled); };

    // The empty token can never be stopped, so this caller is answered only when the searching has
    // ended. The answer is true when the wait was cancelled.
    b.c().refresh({}, answer);  // idle: starts a search with no known identifiers
    EXPECT_EQ(b.state(), "searching");
    EXPECT_TRUE(b.searches.empty() || b.searches.back().knownIdentifiers.empty());
    b.settle();
    EXPECT_EQ(answers, (std::vector<bool>{false}));
    EXPECT_TRUE(b.searches.back().knownIdentifiers.empty());

    // While a search runs: nothing new starts; the queued search is awaited too.
    b.c().scan({"first"});
    b.c().refresh({}, answer);
    b.c().scan({"queued"});
    b.step();
    // The first search has ended, but the queued one took over, so the caller must still be
    // waiting.
    EXPECT_EQ(answers.size(), 1u);
    b.settle();
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_EQ(b.searches.back().knownIdentifiers, (PathSet{"queued"}));

    // A caller that stops: the running search is cancelled, the queued one dropped, and the screen can tell.
    std::stop_source caller;
    const auto searchesBefore = b.searches.size();
    b.c().scan({"running"});
    b.c().refresh(caller.get_token(), answer);
    b.c().scan({"dropped"});
    caller.request_stop();
    // Lets the cancellation arrive before the search's job runs. settle alone would run the job
    // first and the posted work after it.
    b.executor.runPending();
    b.settle();
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true}));
    // Only the search that was running called the finder; the queued "dropped" never became a job.
    EXPECT_EQ(b.searches.size(), searchesBefore + 1);
    EXPECT_EQ(b.state(), "idle cancelled");

    std::stop_source already;
    already.request_stop();
    b.c().refresh(already.get_token(), answer);
    EXPECT_EQ(answers.back(), true);
    EXPECT_EQ(b.state(), "idle cancelled");
}

TEST(AppLeftoversControllerTest, AJobFinishingAfterTheControllerWentChangesNothing) {
    Bench b;
    b.found = {leftover("Preferences", "org.gone.one", false, 1)};
    b.c().scan({});
    // The search's job is still queued. It uses the bench's finder, which outlives the controller,
    // and what it posts must no longer reach the controller.
    b.controller.reset();
    b.settle();
    EXPECT_EQ(b.executor.pendingCount(), 0u);
}

TEST(AppLeftoversControllerTest, FindsMeasuresAndCleansRealLeftoversThroughTheEngine) {
    testing::UninstallHarness h;
    h.install("Tool.app", "com.example.tool");
    h.library("Caches/com.example.tool/blob");  // an installed app's: not a leftover
    h.library("Caches/org.gone.app/a", "12345");
    h.library("Caches/org.gone.app/b/c", "123");
    h.library("Preferences/org.gone.app.plist", "1234567");
    // The installed app's cache is aged like the others, so only its owner, and not its age, can
    // keep it off the list.
    const auto now = std::chrono::system_clock::now();
    for (const char* old : {"Caches/org.gone.app", "Preferences/org.gone.app.plist", "Caches/com.example.tool"})
        testing::age(h.tree / (std::string("home/Library/") + old), now, 30);
    h.useHelper(false);

    Controller::Environment environment;
    environment.background = [](std::function<void()> job) { job(); };
    Controller controller(h.tree.url("home", true), {h.tree.url("Applications", true)}, h.executor,
                          std::move(environment));
    controller.scan({});
    // scan sets loading before it returns, so the wait cannot end before the search has begun.
    // Both flags are needed because measuring follows loading.
    h.drainUntil([&] { return !controller.loading.get() && !controller.measuring.get(); });
    ASSERT_TRUE(controller.checked.get());
    std::vector<std::string> found;
    for (const auto& item : controller.items.get()) found.push_back(item.location + " " + item.bundleID);
    EXPECT_EQ(found, (std::vector<std::string>{"Caches org.gone.app", "Preferences org.gone.app"}));
    const FileURL folder = h.tree.url("home/Library/Caches/org.gone.app", true);
    // What a folder measures depends on the file system, so the expected value comes from the same
    // measurement. The check below adds a floor that does not: 5 and 3 bytes of content make at
    // least 8. The file's 7 is its length.
    EXPECT_EQ(controller.sizes.get(),
              (std::map<std::string, std::int64_t>{{folder.path, Controller::measureDirectory(folder, {}, {}).bytes},
                                                   {h.tree / "home/Library/Preferences/org.gone.app.plist", 7}}));
    EXPECT_GE(controller.sizes.get().at(folder.path), 8);

    controller.selected.set(controller.readyPaths());
    const auto outcome = h.clean(controller.cleanupRequests(controller.selectedItems()));
    // Counts requests and not files: the folder with its two files is one, the preferences file
    // the other.
    EXPECT_EQ(outcome.deletedCount(), 2);
    controller.apply(outcome);
    EXPECT_TRUE(controller.items.get().empty());
    EXPECT_TRUE(controller.selected.get().empty());
    EXPECT_FALSE(h.tree.exists("home/Library/Caches/org.gone.app"));
    EXPECT_TRUE(h.tree.exists("home/Library/Caches/com.example.tool/blob"));
}

}  // namespace
}  // namespace sorvel
