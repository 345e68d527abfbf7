// The Home screen: shows the Home scan's states, results, coverage and cards and the cleanup run, with its sheets.
// Every text and decision comes from HomePresenter; the screen's own state and what a command does to it are
// HomeScreenController's, which this view follows and forwards the user's commands to.
#pragma once

#include "SorvelApp/Home/Review/CleanupReviewView.h"
#include "SorvelApp/Home/Finished/HomeCleanupFinishedView.h"
#include "SorvelApp/Home/Logic/Common/HomeCleanupRunState.h"
#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Home/Logic/HomeScreenController.h"
#include "SorvelApp/Home/Common/HomeSlot.h"
#include "SorvelApp/Home/HomeSheets.h"
#include "SorvelApp/Home/Scan/HomeResultsPage.h"
#include "SorvelApp/Home/QuitAndClean/QuitCleanSheet.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Shared/Logic/Notifications.h"
#include "SorvelApp/Shared/SectionScreen.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "platform/Lifetime.h"

#include <QtCore/QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace sorvel {

class SorvelFullDiskAccess;
class SheetWindow;

class HomeJunkScanView : public SectionScreen {
    Q_OBJECT

public:
    // What the frame builds the screen with; every reference must outlive it.
    struct Services {
        // The screen's own state and its commands, over the controllers below.
        std::unique_ptr<HomeScreenController> screen;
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
    };

    explicit HomeJunkScanView(Services services, QWidget* parent = nullptr);
    ~HomeJunkScanView() override;

    // The screen's own state and the commands that change it.
    HomeScreenController& screenController() { return screen_; }
    const HomeScreenState& state() const { return screen_.state.get(); }
    // What the presenter reads now.
    HomeFacts facts() const { return screen_.facts(); }
    QWidget* content() const { return content_; }

    // A button's command: the screen controller's, or a sheet, page, panel or address this view opens.
    void perform(const HomeButton& button);
    // Saves the current result's scan report where the user chooses, replacing a file they agreed to replace.
    void saveScanReport() { sheets_.saveScanReport(); }
    // Adds the folders the user picks to the next Full scan.
    void addExtraFolders() { sheets_.addExtraFolders(); }

    // The sheets and the popover, each shown once however often it is asked for.
    void openCoverage() { sheets_.openCoverage(); }
    void closeCoverage() { sheets_.closeCoverage(); }
    QWidget* coverageSheet() const { return sheets_.coverageSheet(); }
    void openStorage() { sheets_.openStorage(); }
    QWidget* storageSheet() const { return sheets_.storageSheet(); }
    // The review sheet of Mac-wide junk.
    void setShowingSystemJunk(bool showing) { sheets_.setShowingSystemJunk(showing); }
    QWidget* systemJunkSheet() const { return sheets_.systemJunkSheet(); }
    // The "Scan one kind" popover above its button; choosing a kind closes it and scans that kind alone.
    void showKindMenu() { sheets_.showKindMenu(); }
    QWidget* kindMenu() const { return sheets_.kindMenu(); }
    QWidget* categorySheet() const { return sheets_.categorySheet(); }
    // The quit-and-clean sheet shows, in a card, while a cleanup run holds its quit plan; its "Cancel" ends the
    // quit wait, which cancels the run.
    QuitCleanSheet* quitSheet() const { return quitSheet_; }
    // The review list while it shows.
    CleanupReviewView* reviewList() const { return reviewShown_ ? review_ : nullptr; }
    HomeCleanupFinishedView* finishedView() const { return finished_; }

    // The large-file and duplicate summaries of the last folder scan, from the host.
    void setToolSummaries(std::optional<HomeToolSummary> largeFiles, std::optional<HomeToolSummary> duplicates);
    // The height the review list takes.
    void setReviewHeight(double height);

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
    // What the view adds to the facts: whether it is in view, motion, access.
    void addEnvironment(HomeFacts& facts) const;
    HomeActions actions();
    // The review list and the finished view keep their own state across redraws.
    QWidget* reviewListContent(const HomeFacts& current);
    QWidget* finishedContent(const HomeFacts& current);
    // Where the results page's cards begin in the scrolling view; none while no page with cards shows.
    std::optional<int> cardsTop() const;
    // Scrolls so that the cards begin at `top` again, once the page drawn anew is laid out.
    void keepCardsAt(int top);

    Services services_;
    HomeScreenController& screen_;
    Lifetime lifetime_;
    // Set while drawing: what the screen controller publishes meanwhile is drawn by the drawing under way.
    bool drawing_ = false;
    // Set while a command runs: it changes the screen in several steps, drawn once when they are all made.
    bool performing_ = false;
    bool changedWhilePerforming_ = false;
    // The page: built once, a place for each part, in the order they show.
    QWidget* content_ = nullptr;
    class ScrollView* scroll_ = nullptr;
    // Where parts that left the page wait to be deleted.
    QWidget* retired_ = nullptr;
    HomeSlot* quitWaitSlot_ = nullptr;
    HomeSlot* quitMessageSlot_ = nullptr;
    HomeSlot* mainSlot_ = nullptr;
    HomeSlot* placesSlot_ = nullptr;
    HomeSlot* partialSlot_ = nullptr;
    HomeSlot* kindsSlot_ = nullptr;
    HomeSlot* optionsSlot_ = nullptr;
    // The parts of a results page that arrived come one a turn after it: its cards, the kinds card, then the panels.
    // What the next turn adds; `page` only names the turn the page itself came in.
    enum class Arrival { done, page, cards, kinds };
    Arrival arrival_ = Arrival::done;
    HomeSlot* noteSlot_ = nullptr;
    QPointer<CleanupReviewView> review_;
    bool reviewShown_ = false;
    std::uint64_t reviewRevision_ = 0;
    QPointer<HomeCleanupFinishedView> finished_;
    QPointer<class HomeScanningCard> scanningCard_;
    QPointer<class HomeResultsPage> resultsPage_;
    std::optional<HomeResultsPage::Key> resultsKey_;
    double reviewHeight_ = 0;
    QPointer<QuitCleanSheet> quitSheet_;
    QPointer<QWidget> quitCard_;  // the card it shows in
    std::optional<Uuid> quitSheetPlan_;
    QTimer* clock_ = nullptr;
    std::pair<bool, int> laidOutFor_ = {false, 0};
    Observe::Coalescer refreshes_;
    NotificationCenter::Observation commandObservation_;
    HomeSheets sheets_;
};

}  // namespace sorvel
