#include "SorvelTelemetryPublisher.h"

#include "SorvelApp/Telemetry/SorvelAnalyticsClient.h"
#include "model/AppStorageLocation.h"
#include "platform/UserDefaults.h"

namespace sorvel {

SorvelTelemetryPublisher::SorvelTelemetryPublisher(SorvelTelemetry& telemetry, QObject* parent)
    : QObject(parent), telemetry_(telemetry) {
    telemetry_.setPublishedObserver([this](SorvelTelemetry::PublishedValue value) {
        switch (value) {
        case SorvelTelemetry::PublishedValue::analyticsConfigured: emit analyticsConfiguredChanged(); break;
        case SorvelTelemetry::PublishedValue::crashReportingConfigured: emit crashReportingConfiguredChanged(); break;
        case SorvelTelemetry::PublishedValue::trackingActive: emit trackingActiveChanged(); break;
        case SorvelTelemetry::PublishedValue::connectionStatus: emit connectionStatusChanged(); break;
        }
    });
}

SorvelTelemetryPublisher::~SorvelTelemetryPublisher() { telemetry_.setPublishedObserver(nullptr); }

SorvelTelemetryPublisher& SorvelTelemetryPublisher::shared() {
    // Lives to the end of the process, like the telemetry it publishes; never torn down.
    static SorvelTelemetryPublisher* const instance = [] {
        SorvelAnalyticsClient::Options options;
        options.dataFolder = AppStorageLocation::directory();
        auto* client = new SorvelAnalyticsClient(UserDefaults::standard(), std::move(options));
        // Crash reports have no client in this build: their switch is stored, and nothing is started.
        auto* telemetry = new SorvelTelemetry(client, nullptr, UserDefaults::standard());
        return new SorvelTelemetryPublisher(*telemetry);
    }();
    return *instance;
}

SorvelTelemetry& SorvelTelemetry::shared() { return SorvelTelemetryPublisher::shared().telemetry(); }

}  // namespace sorvel
