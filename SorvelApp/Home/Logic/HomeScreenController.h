// The Home screen's own state and what the person's commands do to it: the cleanup selection, the category sheet and
// its ticks, the open pages and sheets, the quit plan of the current result, the helper's set-up and bringing an app
// forward. It is the one writer of that state and hands the scan, the quit wait and the cleanup run their commands;
// the view draws what it publishes and forwards clicks.
//
// Main thread only.
#pragma once

#include "SorvelApp/Controllers/AdminHelperSetUp.h"
#include "SorvelApp/Home/Logic/Common/HomeFacts.h"
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"
#include "SorvelApp/Home/Logic/Common/HomeQuitApp.h"
#include "SorvelApp/Home/Logic/Common/HomeResultFigures.h"
#include "SorvelApp/Home/Logic/Common/HomeScreenState.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupStart.h"
#include "SorvelApp/Home/Logic/Review/CleanupReviewModel.h"
#include "SorvelScanner/Applications/AppLeftover.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "SorvelScanner/Junk/ScanDiagnosticReport.h"
#include "platform/Lifetime.h"
#include "platform/Published.h"
#include "platform/Subscription.h"
#include "platform/Uuid.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

class AppLeftoversController;
class CleanupEngine;
class HomeCleanupRun;
class HomeJunkScanController;
class HomeQuitController;
class SorvelAdminHelper;
class SorvelTelemetry;
class SystemJunkController;

// The sheets and the popover whose being open the screen state records.
enum class HomeSheet { coverage, appStorage, systemJunk, kindMenu };

class HomeScreenController {
public:
    // Every reference must outlive the controller.
    struct Services {
        HomeJunkScanController& scan;
        HomeQuitController& quit;
        HomeCleanupRun& run;
        CleanupEngine& cleanup;
        SorvelTelemetry& telemetry;
        // The leftovers of removed apps and the Mac-wide junk with the helper that removes it; null: not shown.
        AppLeftoversController* leftovers = nullptr;
        SystemJunkController* systemJunk = nullptr;
        SorvelAdminHelper* adminHelper = nullptr;
        // The user's "scanSystemJunk" switch; on when empty.
        std::function<bool()> systemJunkEnabled = {};
        // Brings an app's window forward the polite way; false when nothing was sent. None: nothing is.
        std::function<bool(const HomeQuitApp& app)> activate = {};
        // This build's identity, written into a scan report; an unknown one when empty.
        std::function<ScanDiagnosticReport::AppIdentity()> identity = {};
        // What the host adds to the facts: whether the screen is in view, motion, access.
        std::function<void(HomeFacts& facts)> environment = {};
    };

    explicit HomeScreenController(Services services);
    ~HomeScreenController();
    HomeScreenController(const HomeScreenController&) = delete;
    HomeScreenController& operator=(const HomeScreenController&) = delete;

    // Published state; every change below is published once, after the controllers it commands have been told.
    Published<HomeScreenState> state;
    // Whether the review list is what the screen shows; told only when that changes.
    Published<bool> reviewing{false};
    // Set while the state takes over a new result of the scan or a finished cleanup: drawn on the next turn, with
    // whatever else that turn tells.
    bool followingResult() const { return followingResult_; }

    // What the presenter reads now.
    HomeFacts facts() const;
    // What the view that shows the screen adds to the facts; it is made after the controller.
    void setEnvironment(std::function<void(HomeFacts& facts)> environment) {
        services_.environment = std::move(environment);
    }
    // Counts the scan's results, so the review list copies its locations once per result.
    std::uint64_t resultRevision() const { return resultRevision_; }
    // The review list's locations of the current result, made once per result: the scan's worker copied them for a
    // new result; one changed since (a cleanup, a recheck) is copied here.
    std::shared_ptr<const CleanupReviewLocations> reviewLocations();
    // The large-file and duplicate summaries of the last folder scan; false when they are the ones it had.
    bool setToolSummaries(std::optional<HomeToolSummary> largeFiles, std::optional<HomeToolSummary> duplicates);
    // The part the screen shows in its main place, as drawn.
    void setMainArea(HomeMainArea area);

    // The commands of the screen's buttons that need no window; false for those that do (sheets, pages, panels,
    // opening addresses), which the view carries out.
    bool perform(const HomeButton& button);

    // A scan of every category, or of one: closes the review and the category sheet and drops the outcome first.
    void startScan();
    void scanOneKind(JunkCategory kind);
    // Stops the scan or recheck, or the wait for apps before a cleanup.
    void cancel();
    void setChoosingFiles(bool choosing);

    // The cleanup selection, the kinds list and the category sheet with its ticks.
    void select(const std::set<std::string>& paths, bool on);
    void setSelection(std::set<std::string> selected);
    void selectIn(HomeSelectionTarget target, const std::set<std::string>& paths, bool on);
    void toggleKind(JunkCategory kind);
    void openReview(JunkCategory kind);
    void closeReview();
    void tick(const std::string& path, bool on);
    void setQuery(const std::string& query);
    // Folds the category sheet's ticks into the cleanup selection, once per opening.
    void commitCategorySelection();
    // The sheet went by the window system or its own close: the category empties and the ticks fold in.
    void categorySheetClosed();
    void reviewSelection();

    void recheckLocation(const std::string& path);
    void quitAndRescan(const std::set<std::string>& identifiers);
    bool activate(const HomeQuitApp& app) const;

    // The cleanup, started from a clean button or the review list; the cleanup run carries it out.
    void startCleanup(std::vector<JunkCandidate> items, bool includeExtras);
    // The same for `chosen`, which point into the scan's result: a large selection is not copied in the click's turn.
    void startCleanupInPlace(const std::vector<const JunkCandidate*>& chosen, bool includeExtras);
    void clearCleanupResult();
    void stopCleaning();
    // Ends the quit wait of the quit-and-clean sheet, which cancels the run.
    void cancelQuitAndClean();

    void setUpAdminHelper();
    void setShowing(HomeSheet sheet, bool showing);
    // Writes the current result's scan report where `choose` says, once nothing is working; no place: nothing.
    void saveScanReport(const std::function<std::optional<FileURL>()>& choose);
    // Adds the folders `choose` picks to the next Full scan, once nothing is working.
    void addExtraFolders(const std::function<std::vector<FileURL>()>& choose);
    // Shows the leftovers of removed apps on the Apps screen the next time it opens.
    void revealLeftovers();

private:
    // Takes over a scan result the screen has not shown yet, as it comes: its default selection (prepared before the
    // result is published) and its quit plan, with the old sheet's ticks dropped.
    void followResult();
    bool isWorking() const { return HomePresenter(facts()).isWorking(); }
    // Whether the selection may change: nothing works and the apps on screen are the running ones.
    bool selectable() const;
    void change(const std::function<void(HomeScreenState&)>& edit) { state.modify(edit); }
    HomeQuitPrompt quitPrompt(const std::vector<const JunkCandidate*>& discovered) const;
    void refreshQuitPrompt();
    // What follows a cleanup's start on the screen: its telemetry, and the review list left when it runs.
    void started(HomeCleanupStart::Decision decision, std::int64_t selectedCount, bool includeExtras,
                 const HomeFacts& current);
    // A run that starts cleaning leaves the review list; a finished one empties the selection.
    void runChanged(const HomeCleanupRunState& run);
    void scanOneKindOr(std::optional<JunkCategory> kind);
    void openCategory(JunkCategory kind, const std::set<std::string>& ids);
    // The change that folds the category sheet's ticks into the cleanup selection; none when nothing is open.
    std::function<void(HomeScreenState&)> foldTicks() const;
    // What the selected leftovers and Mac-wide items add to a cleanup, and their requests.
    HomeCleanupExtras cleanupExtras(const HomeFacts& current) const;
    std::vector<CleanupRequest> extraRequests() const;
    const std::vector<AppLeftover>& leftoversOutside() const;
    std::shared_ptr<const HomeResultFigures> resultFigures() const;
    std::shared_ptr<const std::vector<char>> selectedFlags() const;

    Services services_;
    Lifetime lifetime_;
    AdminHelperSetUp helperSetUp_;
    std::vector<Subscription> subscriptions_;
    std::optional<std::optional<std::chrono::system_clock::time_point>> shownResult_;
    bool followingResult_ = false;
    std::optional<Uuid> seenOutcome_;
    std::optional<HomeToolSummary> largeFiles_;
    std::optional<HomeToolSummary> duplicates_;
    std::uint64_t resultRevision_ = 0;
    std::uint64_t leftoversRevision_ = 0;
    // The leftovers of removed apps that no found location covers, worked out once per result and list of
    // leftovers: a result of tens of thousands of locations would take long to compare on every drawing.
    struct LeftoversOutside {
        std::uint64_t result = 0;
        std::uint64_t leftovers = 0;
        std::vector<AppLeftover> items;
    };
    mutable std::optional<LeftoversOutside> leftoversOutside_;
    // The current result's figures, once per result: its scan's worker's, else worked out here.
    struct ResultFigures {
        std::uint64_t result = 0;
        std::shared_ptr<const HomeResultFigures> figures;
    };
    mutable std::optional<ResultFigures> resultFigures_;
    struct ReviewLocations {
        std::uint64_t result = 0;
        std::shared_ptr<const CleanupReviewLocations> locations;
    };
    std::optional<ReviewLocations> reviewLocations_;
    // The flags of the cleanup selection over the current result, once per result and change of the screen state:
    // most drawings change neither, and a selection of tens of thousands of paths takes long to compare.
    std::uint64_t stateRevision_ = 0;
    struct SelectedFlags {
        std::uint64_t result = 0;
        std::uint64_t state = 0;
        std::shared_ptr<const std::vector<char>> flags;
    };
    mutable std::optional<SelectedFlags> selectedFlags_;
    // The flags a change of a few paths leads to, worked out from the current ones before the change and taken
    // when it is told: a tick among tens of thousands of locations adjusts them rather than counting again.
    std::shared_ptr<const std::vector<char>> stagedFlags_;
    // The figures and flags may be a scan worker's, from its heap: the last of them is freed off this thread, where
    // it cannot wait for that heap while its free pages go back after a scan.
    void letGo(std::shared_ptr<const void> held) const;
    void stageFlags(const std::set<std::string>& paths, bool on);
    // The same flags for a change that leaves the selection as it is: opening the review list of a large result
    // counts nothing again.
    void keepFlags();
};

}  // namespace sorvel
