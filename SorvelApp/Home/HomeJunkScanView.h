// The Home screen: shows the Home scan's states, results, coverage and cards and the cleanup run, and keeps the
// screen's own selection and sheets. Every text and decision comes from HomePresenter; the scan and the cleanup
// run are their controllers', and this view forwards the user's commands to them.
#pragma once

#include "SorvelApp/Controllers/AdminHelperSetUp.h"
#include "SorvelApp/Home/Review/CleanupReviewView.h"
#include "SorvelApp/Home/Finished/HomeCleanupFinishedView.h"
#include "SorvelApp/Home/Common/HomeCleanupRunState.h"
#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Home/Common/HomeScreenState.h"
#include "SorvelApp/Home/Common/HomeSlot.h"
#include "SorvelScanner/Applications/AppLeftover.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "SorvelApp/Home/QuitAndClean/QuitCleanSheet.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Shared/Logic/Notifications.h"
#include "SorvelApp/Shared/SectionScreen.h"

#include <QtCore/QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class QTimer;

namespace sorvel {

class AppLeftoversController;
class CleanupEngine;
class HomeCleanupRun;
class HomeJunkScanController;
class HomeQuitController;
class SorvelAdminHelper;
class SorvelFullDiskAccess;
class SystemJunkController;
class SheetWindow;
class SorvelTelemetry;

class HomeJunkScanView : public SectionScreen {
    Q_OBJECT

public:
    // What the frame builds the screen with; every reference must outlive it.
    struct Services {
        HomeJunkScanController& controller;
        HomeQuitController& quit;
        HomeCleanupRun& run;
        CleanupEngine& cleanup;
        NotificationCenter& notifications;
        SorvelTelemetry& telemetry;
        // Opens the Full Disk Access settings; the status store's settings page, or the desktop asked for the
        // address, when empty.
        std::function<void()> openFullDiskAccess = {};
        // Whether the app may read protected folders; null: unknown, and no access prompt.
        SorvelFullDiskAccess* fullDiskAccess = nullptr;
        // The sheet of what was checked; a window-modal sheet when empty.
        std::function<void(QWidget* content, std::function<void()> closed)> presentSheet = {};
        // Opens a web page or a settings address; the desktop is asked when empty.
        std::function<void(const std::string& address)> openAddress = {};
        // Shows a location in the file manager; the desktop's file manager when empty.
        std::function<void(const FileURL& url)> reveal = {};
        // The save panel for a scan report, and the open panel for folders of the next Full scan; the
        // platform's when empty. No file, or no folders: the user cancelled.
        std::function<std::optional<FileURL>()> chooseReportFile = {};
        std::function<std::vector<FileURL>()> chooseFolders = {};
        // Told each time the review list opens or closes.
        std::function<void(bool reviewing)> onReviewChange = {};
        // The leftovers of removed apps and the Mac-wide junk with the helper that removes it; null: not shown.
        AppLeftoversController* leftovers = nullptr;
        SystemJunkController* systemJunk = nullptr;
        SorvelAdminHelper* adminHelper = nullptr;
        // Opens the settings where the user allows the helper; the desktop is asked for the address when empty.
        std::function<void()> openApprovalSettings = {};
        // The user's "scanSystemJunk" switch; on when empty.
        std::function<bool()> systemJunkEnabled = {};
    };

    explicit HomeJunkScanView(Services services, QWidget* parent = nullptr);
    ~HomeJunkScanView() override;

    const HomeScreenState& state() const { return state_; }
    // What the presenter reads now.
    HomeFacts facts() const;
    QWidget* content() const { return content_; }
    QWidget* coverageSheet() const { return coverageSheet_; }

    // Actions
    void perform(const HomeButton& button);
    void select(const std::set<std::string>& paths, bool on);
    // A scan of every category from this screen: closes the review and the sheets and drops the outcome first.
    void startScan();
    void dismissOutcome();
    void handleScanCommand(HomeScanCommand command);
    void openCoverage();
    void closeCoverage();
    void setChoosingFiles(bool choosing);
    // Saves the current result's scan report where the user chooses, replacing a file they agreed to replace.
    void saveScanReport();
    // Adds the folders the user picks to the next Full scan.
    void addExtraFolders();

    // The cleanup, started from a clean button or the review list; the cleanup run carries it out.
    void startCleanup(const std::vector<JunkCandidate>& items, bool includeExtras);
    void clearCleanupResult();

    // The kinds list, the category sheet and the locations in it.
    void toggleKind(JunkCategory kind);
    void openReview(JunkCategory kind);
    void closeReview();
    void tick(const std::string& path, bool on);
    void reviewSelection();
    void scanOneKind(JunkCategory kind);
    // The "Scan one kind" popover above its button; choosing a kind closes it and scans that kind alone.
    void showKindMenu();
    QWidget* kindMenu() const { return kindMenu_; }
    void recheckLocation(const std::string& path);
    void quitAndRescan(const std::set<std::string>& identifiers);
    void openStorageSettings();
    QWidget* categorySheet() const;
    QWidget* storageSheet() const { return storageSheet_; }
    void openStorage();

    // The large-file and duplicate summaries of the last folder scan, from the host.
    void setToolSummaries(std::optional<HomeToolSummary> largeFiles, std::optional<HomeToolSummary> duplicates);
    // The height the review list takes.
    void setReviewHeight(double height);
    CleanupReviewView* reviewList() const { return review_; }
    HomeCleanupFinishedView* finishedView() const { return finished_; }

    void selectIn(HomeSelectionTarget target, const std::set<std::string>& paths, bool on);
    void setUpAdminHelper();
    // The review sheet of Mac-wide junk.
    void setShowingSystemJunk(bool showing);
    QWidget* systemJunkSheet() const { return systemJunkSheet_; }

    // The quit-and-clean sheet shows, in a card, while a cleanup run holds its quit plan; its "Cancel" ends the
    // quit wait, which cancels the run.
    QuitCleanSheet* quitSheet() const { return quitSheet_; }
    void cancelQuitAndClean();

    // Changes the screen's own state and redraws.
    void update(const std::function<void(HomeScreenState&)>& change);
    // Rebuilds the content from the current facts.
    void refresh();
    // The same once the event loop turns: a controller that publishes several values in one go is drawn once.
    void refreshSoon();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void environmentChanged() override;

private:
    // Whether the hero has room for its mascot, and how many card columns fit.
    std::pair<bool, int> layoutForWidth() const;
    void resultChanged();
    // The quit plan of the found locations that wait for an app, with the apps running now.
    HomeQuitPrompt quitPrompt(const std::vector<const JunkCandidate*>& discovered) const;
    void refreshQuitPrompt();
    HomeActions actions();
    // Folds the category sheet's ticks into the cleanup selection, once per opening.
    void commitCategorySelection();
    void syncCategorySheet(const HomePresenter& presenter);
    // A run that starts cleaning leaves the review list; a finished one empties the selection.
    void runChanged(const HomeCleanupRunState& run);
    // What the selected leftovers and Mac-wide items add to a cleanup, their requests, and forgetting them once
    // they went.
    HomeCleanupExtras cleanupExtras(const HomeFacts& current) const;
    std::vector<CleanupRequest> extraRequests() const;
    const std::vector<AppLeftover>& leftoversOutside() const;
    // `failure` is said by the view when nothing opens the address.
    void open(const std::string& address, const QString& failure);
    // Shows a sheet through the host, or as a sheet on this window; `closed` is told when it goes.
    void present(QWidget* sheet, const std::function<void()>& closed);
    // The review list and the finished view keep their own state across redraws.
    QWidget* reviewListContent(const HomeFacts& current);
    QWidget* finishedContent(const HomeFacts& current);

    Services services_;
    HomeScreenState state_;
    AdminHelperSetUp helperSetUp_;
    std::optional<std::chrono::system_clock::time_point> resultDate_;
    bool resultSeen_ = false;
    // The page: built once, a place for each part, in the order they show.
    QWidget* content_ = nullptr;
    // Where parts that left the page wait to be deleted.
    QWidget* retired_ = nullptr;
    HomeSlot* quitWaitSlot_ = nullptr;
    HomeSlot* quitMessageSlot_ = nullptr;
    HomeSlot* mainSlot_ = nullptr;
    HomeSlot* placesSlot_ = nullptr;
    HomeSlot* partialSlot_ = nullptr;
    HomeSlot* kindsSlot_ = nullptr;
    HomeSlot* optionsSlot_ = nullptr;
    HomeSlot* noteSlot_ = nullptr;
    QPointer<QWidget> coverageSheet_;
    QPointer<class HomeCategorySheet> categorySheet_;
    QPointer<QWidget> storageSheet_;
    QPointer<CleanupReviewView> review_;
    // Counts the scan controller's results, so the review list copies its locations once per result.
    std::uint64_t resultRevision_ = 0;
    std::uint64_t reviewRevision_ = 0;
    // The leftovers of removed apps that no found location covers, worked out once per result and list of
    // leftovers: a result of tens of thousands of locations would take a refresh long to compare every time.
    struct LeftoversOutside {
        std::uint64_t result = 0;
        std::uint64_t leftovers = 0;
        std::vector<AppLeftover> items;
    };
    mutable std::optional<LeftoversOutside> leftoversOutside_;
    std::uint64_t leftoversRevision_ = 0;
    QPointer<HomeCleanupFinishedView> finished_;
    QPointer<class HomeScanningCard> scanningCard_;
    std::optional<HomeToolSummary> largeFiles_;
    std::optional<HomeToolSummary> duplicates_;
    double reviewHeight_ = 0;
    bool reviewing_ = false;
    QPointer<QWidget> systemJunkSheet_;
    QPointer<QuitCleanSheet> quitSheet_;
    QPointer<QWidget> kindMenu_;
    std::optional<Uuid> quitSheetPlan_;
    std::optional<Uuid> seenOutcome_;
    QTimer* clock_ = nullptr;
    std::pair<bool, int> laidOutFor_ = {false, 0};
    bool refreshPending_ = false;
    QTimer* refreshTimer_ = nullptr;
    NotificationCenter::Observation commandObservation_;
};

}  // namespace sorvel
