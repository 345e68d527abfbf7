// The Home screen: runs a Home scan for temporary files, shows its states, results, coverage and cards, and keeps
// the screen's own selection and sheets. Every text and decision comes from HomePresenter; this view keeps the
// state, carries out the actions and rebuilds its content when the controller or the cleanup engine changes.
#pragma once

#include "SorvelApp/Home/CleanupReviewView.h"
#include "SorvelApp/Home/HomeCleanupFinishedView.h"
#include "SorvelApp/Home/HomeControls.h"
#include "SorvelApp/Home/HomeScreenState.h"
#include "SorvelApp/Shared/NotificationCenter.h"
#include "SorvelApp/Shared/Notifications.h"
#include "SorvelApp/Shared/SectionScreen.h"

#include <QtCore/QPointer>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;
class QVBoxLayout;

namespace sorvel {

class CleanupCoordinator;
class HomeJunkScanController;
class SheetWindow;
class SorvelTelemetry;

class HomeJunkScanView : public SectionScreen {
    Q_OBJECT

public:
    static constexpr std::string_view fullDiskAccessAddress =
        "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles";

    // What the frame builds the screen with; every reference must outlive it.
    struct Services {
        HomeJunkScanController& controller;
        CleanupCoordinator& cleanup;
        NotificationCenter& notifications;
        SorvelTelemetry& telemetry;
        // Opens the Full Disk Access settings; the desktop is asked for the address when empty.
        std::function<void()> openFullDiskAccess = {};
        // The sheet of what was checked; a window-modal sheet when empty.
        std::function<void(QWidget* content, std::function<void()> closed)> presentSheet = {};
        // Told each time the review list opens or closes.
        std::function<void(bool reviewing)> onReviewChange = {};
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
    // Cleans exactly the given reviewed locations when each is ready and nothing else runs.
    void startCleanup(const std::vector<JunkCandidate>& locations);
    // Forgets the finished cleanup and its apps so that Home is ready for a new scan.
    void clearCleanupResult();
    // The large-file and duplicate summaries of the last folder scan, from the host.
    void setToolSummaries(std::optional<HomeToolSummary> largeFiles, std::optional<HomeToolSummary> duplicates);
    // The height the review list takes.
    void setReviewHeight(double height);
    CleanupReviewView* reviewList() const { return review_; }
    HomeCleanupFinishedView* finishedView() const { return finished_; }

    // Changes the screen's own state (the cleanup run keeps its flag and outcome here) and redraws.
    void update(const std::function<void(HomeScreenState&)>& change);
    // Rebuilds the content from the current facts.
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Whether the hero has room for its mascot, and how many card columns fit.
    std::pair<bool, int> layoutForWidth() const;
    void resultChanged();
    HomeActions actions();
    // The review list and the finished view keep their own state across redraws.
    QWidget* reviewListContent(const HomeFacts& current);
    QWidget* finishedContent(const HomeFacts& current);

    Services services_;
    HomeScreenState state_;
    std::optional<std::chrono::system_clock::time_point> resultDate_;
    bool resultSeen_ = false;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<QWidget> coverageSheet_;
    QPointer<CleanupReviewView> review_;
    QPointer<HomeCleanupFinishedView> finished_;
    std::optional<HomeToolSummary> largeFiles_;
    std::optional<HomeToolSummary> duplicates_;
    double reviewHeight_ = 0;
    bool reviewing_ = false;
    QTimer* clock_ = nullptr;
    std::pair<bool, int> laidOutFor_ = {false, 0};
    NotificationCenter::Observation commandObservation_;
};

}  // namespace sorvel
