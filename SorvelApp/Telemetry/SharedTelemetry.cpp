// The process's telemetry object, over the application's Qt clients; the rest of SorvelTelemetry needs no Qt.
#include "SorvelApp/Telemetry/SharedTelemetry.h"

#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"

#include "SorvelApp/Telemetry/SorvelAnalyticsClient.h"
#include "SorvelApp/Telemetry/SorvelCrashReporter.h"
#include "SorvelApp/Telemetry/SorvelServiceConfiguration.h"
#include "model/AppStorageLocation.h"
#include "platform/UserDefaults.h"

#include <QtCore/QTimer>

namespace sorvel {

SorvelTelemetry& sharedTelemetry() {
    // Lives to the end of the process, like the analytics client it starts and stops; never torn down.
    static SorvelTelemetry* const instance = [] {
        SorvelAnalyticsClient::Options options;
        options.dataFolder = AppStorageLocation::directory();
        auto* client = new SorvelAnalyticsClient(UserDefaults::standard(), std::move(options));
        const auto& configuration = SorvelServiceConfiguration::shared();
        auto* crashReporter =
            new SorvelCrashReporter(UserDefaults::standard(), {SorvelCrashReporter::defaultRecordFolder(),
                                                               configuration.crashReportAddress,
                                                               {},
                                                               SorvelTelemetry::systemLog});
        // The records an earlier run left are handled once the event loop runs, configured or not: they are
        // deleted, and sent only with an address and the user's consent.
        QTimer::singleShot(0, crashReporter, &SorvelCrashReporter::sendPendingReports);
        const bool crashReportsConfigured =
            SorvelServiceConfiguration::isValidCrashReportAddress(configuration.crashReportAddress);
        return new SorvelTelemetry(client, crashReportsConfigured ? crashReporter : nullptr, UserDefaults::standard());
    }();
    return *instance;
}

}  // namespace sorvel
