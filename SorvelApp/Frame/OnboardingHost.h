// Shows the first-run guide in the main window in place of the shell while setup has not been finished or a replay
// was asked for, and stores the finish: the guide is made anew for each showing and goes when it ends.
#pragma once

#include "SorvelApp/Controllers/StoredDefault.h"
#include "platform/Lifetime.h"

#include <QtWidgets/QStackedWidget>

#include <functional>
#include <memory>

namespace sorvel {

class CleanupEngine;
class HomeJunkScanController;
class NotificationCenter;
class SorvelAdminHelper;
class SorvelFullDiskAccess;
class SorvelOnboardingView;
class SorvelTelemetry;
class SystemJunkController;
class UserDefaults;

class OnboardingHost : public QStackedWidget {
    Q_OBJECT
public:
    struct Services {
        UserDefaults& defaults;
        SorvelTelemetry& telemetry;
        NotificationCenter& notifications;
        HomeJunkScanController& homeScan;
        CleanupEngine& cleanup;
        SystemJunkController& systemJunk;
        SorvelFullDiskAccess& fullDiskAccess;
        SorvelAdminHelper& adminHelper;
        // Opens the main window again after the process was asked to start anew.
        std::function<void()> relaunch;
    };

    OnboardingHost(QWidget* shell, Services services, QWidget* parent = nullptr);
    ~OnboardingHost() override;

    SorvelOnboardingView* guide() const { return guide_; }
    bool guideShowing() const { return guide_ != nullptr; }

private:
    void update();
    void finish();

    Services services_;
    StoredDefault<std::int64_t> completedVersion_;
    StoredDefault<bool> replayRequested_;
    QWidget* shell_;
    SorvelOnboardingView* guide_ = nullptr;
    // Ended first in the destructor: the guide's answers run only while the host lives.
    Lifetime lifetime_;
};

}  // namespace sorvel
