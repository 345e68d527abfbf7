// The Home screen: runs a Home scan for temporary files, shows its states, results, coverage and cards, and keeps
// the screen's own selection and sheets. Every text and decision comes from HomePresenter; this view keeps the
// state, carries out the actions and rebuilds its content when the controller or the cleanup engine changes.
#pragma once

#include "SorvelApp/Home/HomeControls.h"
#include "SorvelApp/Home/HomeScreenState.h"
#include "SorvelApp/Home/QuitCleanSheet.h"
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

class AppLeftoversController;
class CleanupCoordinator;
class HomeJunkScanController;
class SorvelAdminHelper;
class SystemJunkController;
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
    void selectIn(HomeSelectionTarget target, const std::set<std::string>& paths, bool on);
    void setUpAdminHelper();
    // The review sheet of Mac-wide junk.
    void setShowingSystemJunk(bool showing);
    QWidget* systemJunkSheet() const { return systemJunkSheet_; }

    // The quit-and-clean sheet shows, in a card, while state().quitPrompt is set, on state().quitPhase (both set
    // through update()). Its start button calls `startQuitAndClean` with the apps the user keeps open; "Cancel"
    // drops the plan and goes back to the choose phase.
    std::function<void(const std::set<std::int32_t>& keptOpen)> startQuitAndClean;
    QuitCleanSheet* quitSheet() const { return quitSheet_; }
    void cancelQuitAndClean();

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

    Services services_;
    HomeScreenState state_;
    std::optional<std::chrono::system_clock::time_point> resultDate_;
    bool resultSeen_ = false;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<QWidget> coverageSheet_;
    QPointer<QWidget> systemJunkSheet_;
    QPointer<QuitCleanSheet> quitSheet_;
    std::optional<Uuid> quitSheetPlan_;
    QTimer* clock_ = nullptr;
    std::pair<bool, int> laidOutFor_ = {false, 0};
    NotificationCenter::Observation commandObservation_;
};

}  // namespace sorvel
