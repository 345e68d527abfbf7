// What the frame hands the Files screen, around a test session: a notification centre of its own and a Full Disk
// Access store whose probe answers what the test says and whose settings requests are counted.
#pragma once

#include "SorvelApp/Explore/ExploreControllers.h"
#include "SorvelApp/Explore/Logic/ExploreServices.h"
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Toolkit/QtBackgroundRunner.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

#include <QtCore/QTimer>

namespace sorvel::explore_testing {

struct ExploreTestKit {
    ExploreTestKit() {
        access.openPrivacySettings = [this] {
            ++settingsRequests;
            return false;
        };
    }

    ExploreServices services(session_testing::TestSession& session, CleanupCoordinator& cleanup, UserDefaults& defaults,
                             SorvelTelemetry& telemetry) {
        return ExploreServices{
            .session = session,
            .navigation = session.navigation,
            .cleanup = cleanup,
            .defaults = defaults,
            .telemetry = telemetry,
            .notifications = notifications,
            .fullDiskAccess = access,
        };
    }

    // The screen's controllers on Qt's timers and thread pool, as the frame makes them; searches are not reported.
    static ExploreControllers controllers(const ExploreServices& services) {
        NameFilterRunner::Scheduling scheduling{[](std::chrono::milliseconds delay, std::function<void()> work) {
                                                    QTimer::singleShot(delay, std::move(work));
                                                },
                                                qtBackgroundRunner()};
        return ExploreControllers::make(services, QtMainThreadExecutor::shared(), std::move(scheduling), nullptr);
    }

    void probeAs(FullDiskAccessStatus status) {
        answer = status;
        access.reprobe();
    }

    NotificationCenter notifications{QtMainThreadExecutor::shared()};
    FullDiskAccessStatus answer = FullDiskAccessStatus::notGranted;
    int settingsRequests = 0;
    SorvelFullDiskAccess access{[this] { return answer; }};
};

}  // namespace sorvel::explore_testing
