// The first-run guide: header bar, the current step's heading and page in a card, and the footer that moves
// through the steps. Built once; every change of the guide, the Home scan, the lock, the permissions or the
// stored answers redraws it in place.
#pragma once

#include "SorvelApp/Onboarding/Logic/SorvelOnboardingGuide.h"
#include "SorvelApp/Onboarding/Logic/SorvelOnboardingPresenter.h"
#include "SorvelApp/Controllers/StoredDefault.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelScanner/Junk/JunkScanMode.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTimer;

namespace sorvel {

class AnalyticsScreen;
class ScrollView;
class CleanupEngine;
class HomeJunkScanController;
class MainThreadExecutor;
class SorvelAdminHelper;
class SorvelFullDiskAccess;
class SorvelSwitchToggle;
class SorvelTelemetry;
class SystemJunkController;
class UserDefaults;
struct SorvelOnboardingPages;
struct SorvelOnboardingChrome;

class SorvelOnboardingView : public Box {
    Q_OBJECT
public:
    struct Services {
        std::unique_ptr<SorvelOnboardingGuide> guide;
        HomeJunkScanController& homeScan;
        CleanupEngine& cleanup;
        SystemJunkController& systemJunk;
        SorvelFullDiskAccess& fullDiskAccess;
        SorvelAdminHelper& adminHelper;
        UserDefaults& defaults;
        MainThreadExecutor& executor;
        std::function<bool()> openAccessSettings;
        std::function<void()> relaunch;
        std::function<void(std::string_view feature, std::string_view action)> track;
        std::vector<SorvelOnboardingFindings::Extra> extraFindings = {};
        // Offers the analytics switch on the welcome step while an analytics service is configured; none offers
        // nothing.
        SorvelTelemetry* telemetry = nullptr;
    };

    explicit SorvelOnboardingView(Services services, QWidget* parent = nullptr);
    ~SorvelOnboardingView() override;

    SorvelOnboardingGuide& guide() const { return *services_.guide; }
    // What the guide's own scan left, as the results step tells it.
    SorvelOnboardingScanFacts scanFacts() const;
    FullDiskAccessStatus effectiveFullDiskAccess() const;
    void refresh();

    // The permissions page's actions.
    void openAccessSettings();
    void declineFullDiskAccess();
    void reopenForFullDiskAccess();
    void turnOnAdminHelper();
    void openLoginItemsSettings();
    void declineAdminHelper();
    // The preferences page's choices.
    void setScanMode(JunkScanMode mode);
    void setScanSystemJunk(bool on);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    QWidget* buildConsent();
    QWidget* buildPages();
    void refreshFooter();
    void primaryPressed();
    void leftPressed();

    Services services_;
    StoredDefault<std::string> storedGoal_;
    StoredDefault<std::string> storedPains_;
    StoredDefault<bool> scanSystemJunk_;
    StoredDefault<bool> shareUsageAnalytics_;
    QWidget* consent_ = nullptr;
    SorvelSwitchToggle* consentSwitch_ = nullptr;
    std::unique_ptr<SorvelOnboardingChrome> chrome_;
    std::unique_ptr<SorvelOnboardingPages> pages_;
    QTimer* ticker_ = nullptr;
    AnalyticsScreen* screen_ = nullptr;
    ScrollView* scroll_ = nullptr;
    std::optional<SorvelOnboardingStep> shownStep_;
    // The mascot's welcome animation plays once per showing of the guide.
    bool welcomeAnimationComplete_ = false;
    bool appeared_ = false;
};

}  // namespace sorvel
