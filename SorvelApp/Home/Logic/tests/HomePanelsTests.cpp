// The Home screen's "Next scan" and "What Sorvel checked" panels, and the results page's open-app caches
// option, as the texts and flags their widgets draw.
#include "SorvelApp/Home/Logic/Scan/HomeCoveragePanelModel.h"
#include "SorvelApp/Home/Logic/Common/HomeReportText.h"
#include "SorvelApp/Home/Logic/Scan/HomeOpenAppCaches.h"
#include "SorvelApp/Home/Logic/Scan/HomeScopePanelModel.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "platform/SharedFormatters.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using home_testing::candidate;
using home_testing::resultWith;
using home_testing::runningApp;

// Expected texts rely on this value: a path below it is shown from "~", so /home/ann/models
// becomes "~/models", while /srv/vm stays as it is.
const FileURL annHome("/home/ann", true);

// Sets the home folder and leaves every other field at its default. The tests count on those
// defaults: no result, no work going on, and a scan mode in which the extra folders stay hidden. A
// changed default would show up as failures across this suite.
HomeFacts readyFacts() {
    HomeFacts facts;
    facts.home = annHome;
    return facts;
}

// Builds a result around one 10-byte location, so the presenter has something found to show. The
// coverage list is taken by value and moved in, which leaves a table row's own list intact when it
// is passed here.
JunkScanResult scanned(JunkScanMode mode, std::vector<ScanCoverage> coverage = {}, std::int64_t places = 0) {
    JunkScanResult result = resultWith({candidate("/home/ann/.cache/app", 10)});
    result.mode = mode;
    result.coverage = std::move(coverage);
    result.scannedLocations = places;
    return result;
}

// The owner and the source end up in the suggestion's text: "Hugging Face" and "HF_HOME" give
// "Hugging Face custom location (HF_HOME): /data/hf".
ConfiguredStorageLocation configured(std::string path, std::string owner, std::string source) {
    return {FileURL(std::move(path), true), std::move(owner), std::move(source)};
}

// Two modes are in play, the one the shown result was made with and the one chosen for the next
// scan. The note appears only when both exist and differ; the subtitle depends only on whether
// there is a result.
TEST(HomeScopePanel, SubtitleModeNoteAndScanAgainFollowTheResult) {
    struct Row {
        std::string scenario;
        // Empty means that no scan has finished, so the loop leaves facts.result unset.
        std::optional<JunkScanMode> resultMode;
        JunkScanMode selected;
        std::string subtitle;
        std::optional<std::string> note;
    };
    const Row rows[] = {
        {"no result yet", std::nullopt, JunkScanMode::deep, "What Sorvel checks when you scan.", std::nullopt},
        {"Quick result, Quick chosen", JunkScanMode::quick, JunkScanMode::quick,
         "What Sorvel checks when you scan again.", std::nullopt},
        {"Quick result, Full chosen", JunkScanMode::quick, JunkScanMode::deep,
         "What Sorvel checks when you scan again.",
         "These results are from a Quick scan. Scan again to use Full scan."},
        {"Full result, Quick chosen", JunkScanMode::deep, JunkScanMode::quick,
         "What Sorvel checks when you scan again.",
         "These results are from a Full scan. Scan again to use Quick scan."},
    };
    for (const auto& row : rows) {
        HomeFacts facts = readyFacts();
        if (row.resultMode) facts.result = scanned(*row.resultMode);
        facts.scanMode = row.selected;
        const auto panel = HomeScopePanelModel::of(HomePresenter(facts));
        EXPECT_EQ(panel.subtitle, row.subtitle) << row.scenario;
        EXPECT_EQ(panel.modeNote, row.note) << row.scenario;
        // Scanning again is offered as soon as a result exists, even when its mode equals the
        // chosen one.
        EXPECT_EQ(panel.showsScanAgain, row.resultMode.has_value()) << row.scenario;
        EXPECT_EQ(panel.mode, row.selected) << row.scenario;
        // The description follows the chosen mode, not the result's, because it tells what the
        // next scan will cover.
        EXPECT_EQ(panel.description, HomeScopePanelModel::describing(row.selected)) << row.scenario;
    }
    // The loop compares the description with the same function that produced it, so it would
    // accept any wording. This check pins the Quick text itself.
    EXPECT_EQ(HomeScopePanelModel::describing(JunkScanMode::quick),
              "App and browser caches, logs and reports, and developer caches. Skips shared caches and app data.");
}

// The folders stay in the facts while the mode hides them. Switching to Full brings them back
// without adding them again.
TEST(HomeScopePanel, ExtraFoldersShowOnlyForFullScanAndKeepTheirEntries) {
    HomeFacts facts = readyFacts();
    facts.additionalRoots = {FileURL("/home/ann/models", true), FileURL("/srv/vm", true)};
    facts.configuredLocations = {configured("/data/hf", "Hugging Face", "HF_HOME")};
    auto panel = HomeScopePanelModel::of(HomePresenter(facts));
    // Two added folders and a configured location are already in the facts here, so the empty
    // lists come from the scan mode and not from missing data.
    EXPECT_FALSE(panel.showsExtraFolders);
    EXPECT_TRUE(panel.folders.empty());
    EXPECT_TRUE(panel.suggestions.empty());

    facts.scanMode = JunkScanMode::deep;
    // A panel is a snapshot of the facts it was made from, so it has to be built again after the
    // mode changes.
    panel = HomeScopePanelModel::of(HomePresenter(facts));
    EXPECT_TRUE(panel.showsExtraFolders);
    // Each entry keeps the full URL beside its shortened label. Both the label and the removal
    // text use the short form.
    EXPECT_EQ(panel.folders, (std::vector<HomeScopeFolder>{
                                 {FileURL("/home/ann/models", true), "~/models", "Remove ~/models from the next scan"},
                                 {FileURL("/srv/vm", true), "/srv/vm", "Remove /srv/vm from the next scan"}}));
    EXPECT_EQ(panel.suggestions, (std::vector<HomeScopeSuggestion>{
                                     {FileURL("/data/hf", true), "Hugging Face custom location (HF_HOME): /data/hf"}}));
}

// Calls suggested() directly with the same two locations in each table row, varying only the added
// folders and the last scan's coverage. A location drops out when it was added itself, or when it
// or a folder above it was measured or partly measured.
TEST(HomeScopePanel, SuggestionsSkipAddedFoldersAndPlacesTheLastScanRead) {
    const auto hf = configured("/home/ann/hf", "Hugging Face", "HF_HOME");
    const auto ollama = configured("/home/ann/Models/Ollama", "Ollama", "OLLAMA_MODELS");
    const auto coverage = [](std::string path, CoverageState state) {
        return ScanCoverage(FileURL(std::move(path), true), state, "");
    };
    struct Row {
        std::string scenario;
        std::vector<FileURL> roots;
        std::vector<ScanCoverage> coverage;
        // Coverage reaches suggested() only through a result, so a row that lists coverage must
        // also set this to true.
        bool withResult;
        // Expected paths in the order in which the locations were passed in, since the vectors are
        // compared element by element.
        std::vector<std::string> offered;
    };
    // Paths are matched by whole folder names and exact letter case. A measured /home/ann/Models
    // covers /home/ann/Models/Ollama, but /home/ann/models does not, and /home/ann/h does not
    // cover /home/ann/hf although the text is a prefix of it.
    const Row rows[] = {
        {"nothing added, no result", {}, {}, false, {"/home/ann/hf", "/home/ann/Models/Ollama"}},
        {"one added", {FileURL("/home/ann/hf", true)}, {}, false, {"/home/ann/Models/Ollama"}},
        {"its parent was measured",
         {},
         {coverage("/home/ann/Models", CoverageState::measured)},
         true,
         {"/home/ann/hf"}},
        {"a parent in another letter case is another folder",
         {},
         {coverage("/home/ann/models", CoverageState::measured)},
         true,
         {"/home/ann/hf", "/home/ann/Models/Ollama"}},
        {"itself partly measured",
         {},
         {coverage("/home/ann/hf", CoverageState::partial)},
         true,
         {"/home/ann/Models/Ollama"}},
        {"unavailable, excluded or unsupported places still offer it",
         {},
         {coverage("/home/ann", CoverageState::unavailable), coverage("/home/ann/hf", CoverageState::excluded),
          coverage("/home/ann/Models", CoverageState::unsupported)},
         true,
         {"/home/ann/hf", "/home/ann/Models/Ollama"}},
        {"a sibling with a common prefix does not cover it",
         {},
         {coverage("/home/ann/h", CoverageState::measured)},
         true,
         {"/home/ann/hf", "/home/ann/Models/Ollama"}},
    };
    for (const auto& row : rows) {
        std::optional<JunkScanResult> result;
        // Without a result the optional stays empty, and then only the added folders can hold a
        // suggestion back.
        if (row.withResult) result = scanned(JunkScanMode::deep, row.coverage);
        std::vector<std::string> offered;
        for (const auto& location : HomeScopePanelModel::suggested({hf, ollama}, row.roots, result)) {
            offered.push_back(location.url.path);
        }
        EXPECT_EQ(offered, row.offered) << row.scenario;
    }
    // Removed again, it is offered again; every equal entry goes.
    const FileURL added("/home/ann/hf", true), other("/x", true);
    // Both copies of the added folder go and the other one stays. If only the first were removed,
    // the folder would still count as added and its suggestion would not return.
    EXPECT_EQ(HomeScopePanelModel::removing({added, other, added}, added), std::vector<FileURL>{other});
    // The list is empty after the removal and there is no result, so nothing holds the location
    // back and the one suggestion returns.
    EXPECT_EQ(HomeScopePanelModel::suggested({hf}, HomeScopePanelModel::removing({added}, added), std::nullopt).size(),
              1U);
}

// Each row sets a single flag, which shows that any one of the four is enough to disable the
// panel, whatever the others say.
TEST(HomeScopePanel, EveryControlIsDisabledWhileTheScreenWorks) {
    struct Row {
        std::string scenario;
        std::function<void(HomeFacts&)> change;
    };
    const Row rows[] = {
        {"a scan runs", [](HomeFacts& facts) { facts.scanning = true; }},
        {"a cleanup runs", [](HomeFacts& facts) { facts.cleanupBusy = true; }},
        {"apps are asked to quit", [](HomeFacts& facts) { facts.preparingCleanup = true; }},
        {"the screen's own cleanup", [](HomeFacts& facts) { facts.run->cleaning = true; }},
    };
    HomeFacts idle = readyFacts();
    // The baseline for the rows below: without it, a panel that was disabled all the time would
    // pass them.
    EXPECT_TRUE(HomeScopePanelModel::of(HomePresenter(idle)).enabled);
    for (const auto& row : rows) {
        // Fresh facts for each row keep one row's flag from disabling the panel for the next.
        HomeFacts facts = readyFacts();
        row.change(facts);
        EXPECT_FALSE(HomeScopePanelModel::of(HomePresenter(facts)).enabled) << row.scenario;
    }
}

// Takes one set of facts from ready to results, scanning and finished, so the order of the steps
// matters. The result stays set from its assignment on, which shows that later states hide the
// cards despite it.
TEST(HomeScopePanel, ShownBeforeAScanAndBesideItsResult) {
    HomeFacts facts = readyFacts();
    EXPECT_TRUE(HomePresenter(facts).showsScopeCard());
    EXPECT_FALSE(HomePresenter(facts).showsCoverageCard());
    facts.result = scanned(JunkScanMode::quick);
    EXPECT_TRUE(HomePresenter(facts).showsScopeCard());  // results: scanning again starts here
    EXPECT_TRUE(HomePresenter(facts).showsCoverageCard());
    facts.scanning = true;
    EXPECT_FALSE(HomePresenter(facts).showsScopeCard());
    // Scanning has to be off again before the outcome is set, or the scope card would be hidden
    // for the earlier reason and the next check would prove nothing.
    facts.scanning = false;
    // An outcome with default contents is enough: its presence alone moves the screen on and hides
    // both cards.
    facts.run->cleanupOutcome = std::make_shared<const CleanupOutcome>();
    EXPECT_FALSE(HomePresenter(facts).showsScopeCard());
    EXPECT_FALSE(HomePresenter(facts).showsCoverageCard());
}

// The count comes from the result's number of scanned places, the explanation from the states in
// its coverage list, and the prompt from the disk access status. The rows vary these separately.
TEST(HomeCoveragePanel, CountExplanationAndPrompt) {
    // The same path serves for each entry because only the state matters to this panel.
    const auto entry = [](CoverageState state) { return ScanCoverage(FileURL("/p", true), state, ""); };
    struct Row {
        std::string scenario;
        std::int64_t places;
        std::vector<ScanCoverage> coverage;
        FullDiskAccessStatus access;
        std::string count, unit;
        // Picks which second sentence the loop expects after the fixed first one.
        bool allRead;
        bool prompt;
    };
    // One partial or unavailable entry is enough to change the explanation, while excluded and
    // unsupported ones leave it alone. The last row has three entries but a count of 5, so the
    // list's length is not what is shown. Only notGranted brings up the prompt; unknown does not.
    const Row rows[] = {
        {"one place", 1, {}, FullDiskAccessStatus::granted, "1", "place checked", true, false},
        {"none", 0, {}, FullDiskAccessStatus::unknown, "0", "places checked", true, false},
        {"grouped", 1234, {}, FullDiskAccessStatus::notGranted, "1,234", "places checked", true, true},
        {"one partial",
         5,
         {entry(CoverageState::partial)},
         FullDiskAccessStatus::granted,
         "5",
         "places checked",
         false,
         false},
        {"one unavailable",
         5,
         {entry(CoverageState::unavailable)},
         FullDiskAccessStatus::granted,
         "5",
         "places checked",
         false,
         false},
        {"excluded and unsupported only",
         5,
         {entry(CoverageState::excluded), entry(CoverageState::unsupported), entry(CoverageState::measured)},
         FullDiskAccessStatus::granted,
         "5",
         "places checked",
         true,
         false},
    };
    for (const auto& row : rows) {
        HomeFacts facts = readyFacts();
        facts.result = scanned(JunkScanMode::deep, row.coverage, row.places);
        facts.fullDiskAccess = row.access;
        const auto panel = HomeCoveragePanelModel::of(HomePresenter(facts));
        // Ends the test here if there is no panel, since the lines below dereference the optional.
        ASSERT_TRUE(panel) << row.scenario;
        EXPECT_EQ(panel->count, row.count) << row.scenario;
        EXPECT_EQ(panel->countUnit, row.unit) << row.scenario;
        EXPECT_EQ(panel->explanation,
                  std::string("Sorvel checks specific places, not your whole disk. ") +
                      (row.allRead ? "Every place on the list was read."
                                   : "Some couldn\u2019t be fully read, and they aren\u2019t counted as empty."))
            << row.scenario;
        EXPECT_EQ(panel->showsAccessPrompt, row.prompt) << row.scenario;
        // rfind with position 0 can match only at the start, so this is a check for a prefix. The
        // text after it is left open.
        EXPECT_EQ(panel->subtitle.rfind("Full scan · ", 0), 0U) << row.scenario;
    }
    // Before the first result there is nothing to report on, so of() gives no panel at all instead
    // of one with zeros.
    EXPECT_FALSE(HomeCoveragePanelModel::of(HomePresenter(readyFacts())));
    EXPECT_EQ(HomeCoveragePanelModel::neverCleaned(),
              (std::vector<std::string>{"Personal documents and saved work", "System files and shared data",
                                        "Files that running apps are using", "Anything Sorvel isn\u2019t sure about"}));
}

// The caption has two sources: a standing description of the report, and the message about the
// last save, which replaces it once set.
TEST(HomeCoveragePanel, ReportRowShowsTheLastSaveAndIsDisabledWhileWorking) {
    HomeFacts facts = readyFacts();
    facts.result = scanned(JunkScanMode::quick, {}, 3);
    // Dereferenced without a check because the result set just above guarantees a panel.
    auto panel = *HomeCoveragePanelModel::of(HomePresenter(facts));
    EXPECT_EQ(panel.subtitle.rfind("Quick scan · ", 0), 0U);
    // Compares the whole button, so a change to its title, command or any flag fails here.
    EXPECT_EQ(panel.saveReport, (HomeButton{"Save scan report…", HomeCommand::saveScanReport, false, true, true}));
    EXPECT_EQ(panel.reportCaption, "Totals, places checked and app version, for support.");
    // No error text stands for a successful save; a given text is appended to the failure
    // sentence, as the last check shows.
    facts.screen->reportMessage = HomeReportText::reportMessage(std::nullopt);
    facts.scanning = true;
    panel = *HomeCoveragePanelModel::of(HomePresenter(facts));
    EXPECT_EQ(panel.reportCaption, "Scan report saved.");
    // The row stays visible with its caption during a scan, and only the button is disabled.
    EXPECT_FALSE(panel.saveReport.enabled);
    EXPECT_EQ(HomeReportText::reportMessage("No space left on device"),
              "The report could not be saved: No space left on device");
}

// Makes a location that cannot be cleaned until its apps quit: it is not ready for review, and the
// same apps are listed both as to quit and as running owners. The set is copied first and moved
// second; the other way round, the copy would be taken from a moved-from set.
JunkCandidate quitToClean(std::string path, std::int64_t bytes, std::set<std::string> apps) {
    JunkCandidate made = candidate(std::move(path), bytes);
    made.canReview = false;
    made.appsToQuit = apps;
    made.runningOwnerBundleIDs = std::move(apps);
    return made;
}

// A box has no state of its own. It is derived from the selected paths, so it is on when at least
// one of its app's locations is among them.
TEST(HomeOpenAppCaches, EachBoxIsOnWhileAnyOfItsLocationsIsSelected) {
    const auto a1 = quitToClean("/a1", 100, {"com.a"});
    const auto a2 = quitToClean("/a2", 100, {"com.a"});
    const auto b1 = quitToClean("/b1", 10, {"com.b"});
    // Owned by both apps, so it appears in both rows' paths and can turn both boxes on.
    const auto shared = quitToClean("/shared", 50, {"com.a", "com.b"});
    HomeFacts facts = readyFacts();
    facts.result = resultWith({a1, a2, b1, shared});
    // The option's rows come from this prompt. Bundle IDs link the locations to the running apps,
    // and the app's name goes into the label.
    facts.screen->availableQuitPrompt =
        HomeQuitPrompt({a1, a2, b1, shared}, {runningApp(7, "Alpha", "com.a"), runningApp(8, "Beta", "com.b")});

    struct Row {
        std::string scenario;
        std::set<std::string> selected;
        bool alphaOn, betaOn;
    };
    // Selecting all of Alpha's locations also turns Beta on, because /shared is one of them.
    // Selecting /b1 leaves Alpha off, and a path outside the prompt turns nothing on.
    const Row rows[] = {
        {"nothing selected", {}, false, false},
        {"one of Alpha's", {"/a1"}, true, false},
        {"all of Alpha's", {"/a1", "/a2", "/shared"}, true, true},
        {"Beta's own", {"/b1"}, false, true},
        {"the shared location belongs to both", {"/shared"}, true, true},
        {"another path", {"/elsewhere"}, false, false},
    };
    for (const auto& row : rows) {
        // Replaces the whole selection, so nothing carries over from the row before even though
        // the facts are reused.
        facts.screen->selectedCleanup = row.selected;
        const auto option = HomeOpenAppCaches::of(HomePresenter(facts));
        ASSERT_TRUE(option) << row.scenario;
        // Guards the indexing below: with fewer than two rows, rows[1] would be out of range.
        ASSERT_EQ(option->rows.size(), 2U) << row.scenario;
        EXPECT_EQ(option->rows[0].label, "Quit Alpha") << row.scenario;
        EXPECT_EQ(option->rows[0].paths, (std::set<std::string>{"/a1", "/a2", "/shared"})) << row.scenario;
        EXPECT_EQ(option->rows[1].paths, (std::set<std::string>{"/b1", "/shared"})) << row.scenario;
        EXPECT_EQ(option->rows[0].on, row.alphaOn) << row.scenario;
        EXPECT_EQ(option->rows[1].on, row.betaOn) << row.scenario;
        EXPECT_EQ(option->listHeight, 80) << row.scenario;
    }
}

// Covers how the list's height is limited, what locks its boxes, and when the option is missing
// altogether.
TEST(HomeOpenAppCaches, ListHeightLockAndAbsence) {
    HomeFacts facts = readyFacts();
    std::vector<JunkCandidate> items;
    std::vector<CleanupRunningApp> apps;
    // Each round makes one location and one app with an ID of their own, so the prompt holds five
    // apps that share nothing.
    for (int index = 0; index < 5; ++index) {
        const std::string id = "com.app" + std::to_string(index);
        items.push_back(quitToClean("/c" + std::to_string(index), 10 + index, {id}));
        apps.push_back(runningApp(100 + index, "App " + std::to_string(index), id));
    }
    facts.result = resultWith(items);
    facts.screen->availableQuitPrompt = HomeQuitPrompt(items, apps);
    // Two rows gave 80 in the test above. Five at the same 40 each would be 200, so the height
    // does not keep growing in proportion.
    EXPECT_EQ(HomeOpenAppCaches::of(HomePresenter(facts))->listHeight, 180);
    // Shows that the boxes start out enabled, so the disabled ones below are due to the locks.
    EXPECT_TRUE(HomeOpenAppCaches::of(HomePresenter(facts))->rows[0].enabled);

    // The third lock rechecks one location, which also counts as scanning; it must lock all the
    // boxes and not just the one for /c0. The last needs no running work, only results that are
    // out of date.
    const std::function<void(HomeFacts&)> locks[] = {
        [](HomeFacts& f) { f.scanning = true; }, [](HomeFacts& f) { f.cleanupBusy = true; },
        [](HomeFacts& f) { f.recheckingID = "/c0", f.scanning = true; }, [](HomeFacts& f) { f.needsRescan = true; }};
    for (const auto& lock : locks) {
        // Each lock is set on a copy, so it is tested alone and the original facts stay unlocked
        // for the checks that follow.
        HomeFacts locked = facts;
        lock(locked);
        const auto option = HomeOpenAppCaches::of(HomePresenter(locked));
        for (const auto& row : option->rows) EXPECT_FALSE(row.enabled);
    }

    // A prompt without locations and apps is treated like no prompt, so no empty list is drawn.
    facts.screen->availableQuitPrompt = HomeQuitPrompt({}, {});
    EXPECT_FALSE(HomeOpenAppCaches::of(HomePresenter(facts)));
    facts.screen->availableQuitPrompt.reset();
    EXPECT_FALSE(HomeOpenAppCaches::of(HomePresenter(facts)));
    EXPECT_FALSE(HomeOpenAppCaches::backgroundTitle(HomePresenter(facts)));

    const auto kept = quitToClean("/daemon", 2048, {"com.daemon"});
    // The false at the end makes this a background process. Its location is then not offered as a
    // box but summed up in a title that says it is kept.
    facts.screen->availableQuitPrompt = HomeQuitPrompt({kept}, {runningApp(9, "Daemon", "com.daemon", false)});
    // The size is written by the shared formatter here too, so the check holds however that
    // formatter spells 2048 bytes.
    EXPECT_EQ(HomeOpenAppCaches::backgroundTitle(HomePresenter(facts)),
              "Background processes · " + sharedByteCountFormatter().string(2048) + " kept");
}

}  // namespace
}  // namespace sorvel
