// What the frame hands the Files screen, around a test session: a notification centre of its own and a Full Disk
// Access store whose probe answers what the test says and whose settings requests are counted.
#pragma once

#include "SorvelApp/Explore/ExploreServices.h"
#include "SorvelApp/Session/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Shared/NotificationCenter.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"

namespace sorvel::explore_testing {

struct ExploreTestKit {
    ExploreTestKit() {
        access.openURL = [this](const QUrl&) {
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

    void probeAs(FullDiskAccessStatus status) {
        answer = status;
        access.reprobe();
    }

    NotificationCenter notifications;
    FullDiskAccessStatus answer = FullDiskAccessStatus::notGranted;
    int settingsRequests = 0;
    SorvelFullDiskAccess access{[this] { return answer; }};
};

}  // namespace sorvel::explore_testing
