// The one process-wide telemetry object: starts and stops the analytics and crash-reporting clients with the
// user's consent, validates every event against the schema before the analytics client sees it, and keeps
// the open screen and the running operations. Used on the main thread only.
#pragma once

#include "SorvelApp/Telemetry/Logic/SorvelFeature.h"
#include "SorvelApp/Telemetry/Logic/SorvelOperation.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetryProperty.h"
#include "SorvelApp/Telemetry/Logic/TelemetryAction.h"
#include "SorvelApp/Telemetry/Logic/TelemetryEvent.h"
#include "SorvelApp/Telemetry/Logic/TelemetryOperationStatus.h"
#include "platform/Published.h"
#include "platform/Uuid.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sorvel {

class AnalyticsClient;
class CrashReportingClient;
class UserDefaults;

class SorvelTelemetry {
public:
    // Seconds on a monotonic clock; all durations are differences of its readings.
    using Uptime = std::function<double()>;
    using LogSink = std::function<void(std::string_view line)>;

    struct ActiveScreen {
        SorvelFeature feature = SorvelFeature::overview;
        double start = 0;
        std::int64_t actionCount = 0;
        bool operator==(const ActiveScreen&) const = default;
    };

    struct RunningOperation {
        SorvelFeature feature = SorvelFeature::overview;
        SorvelOperation operation = SorvelOperation::folderScan;
        double start = 0;
        bool operator==(const RunningOperation&) const = default;
    };

    static constexpr std::string_view statusNotConnected = "Analytics is off. Enable Share usage analytics to connect.";
    static constexpr std::string_view statusOn =
        "Analytics is on. Events are queued and normally sent within 60 seconds.";
    static constexpr std::string_view statusOff = "Analytics is off. No new usage events are sent.";
    static constexpr std::string_view statusTestSent =
        "Test event queued and flush requested. Confirm that \"analytics_connection_test\" appears among the events "
        "your analytics service has received; this message is not a delivery receipt.";

    // A null client means that service is not available in this build: it stays stopped whatever the switch
    // says. The clients and the defaults must outlive the object. Reads no consent and starts nothing.
    SorvelTelemetry(AnalyticsClient* analytics, CrashReportingClient* crashReporting, UserDefaults& defaults,
                    Uptime uptime = systemUptime, LogSink log = systemLog);
    SorvelTelemetry(const SorvelTelemetry&) = delete;
    SorvelTelemetry& operator=(const SorvelTelemetry&) = delete;

    // CLOCK_MONOTONIC in seconds: time asleep does not count.
    static double systemUptime();
    // Writes the line to the system log with the category "Telemetry".
    static void systemLog(std::string_view line);

    // Published members: observers hear of every change. Written by the telemetry only.
    Published<bool> analyticsConfigured{false};
    Published<bool> crashReportingConfigured{false};
    Published<bool> trackingActive{false};
    Published<std::string> connectionStatus{std::string(statusNotConnected)};

    UserDefaults& defaults() const { return defaults_; }
    const std::optional<ActiveScreen>& activeScreen() const { return activeScreen_; }
    const std::unordered_map<Uuid, RunningOperation>& operations() const { return operations_; }
    bool analyticsStarted() const { return analyticsStarted_; }
    bool crashReportingStarted() const { return crashReportingStarted_; }
    // For the termination handler, which flushes the clients itself; null when unavailable.
    AnalyticsClient* analyticsClient() const { return analytics_; }
    CrashReportingClient* crashReportingClient() const { return crashReporting_; }

    // Launch step: the first-run consent default, applyConsent(), then "app_launched".
    void appDidStart();
    // Stores both switches, then applyConsent().
    void setConsent(bool analytics, bool crashDiagnostics);
    // Starts or stops each client to match the stored switches.
    void applyConsent();

    // Logs the event's name; with consent and a started client, hands it over with only the valid properties
    // (nothing at all when a required one is then missing) and the two fixed ones.
    void track(TelemetryEvent event, const TelemetryProperties& properties = {});
    // Counts the action for the open screen of that feature and sends "feature_action".
    void trackFeatureAction(SorvelFeature feature, TelemetryAction action, TelemetryProperties properties = {});
    // Nothing while tracking is off; otherwise the new operation's identifier.
    std::optional<Uuid> startOperation(SorvelFeature feature, SorvelOperation operation);
    // Sends "operation_finished" once for an operation started and not finished yet.
    void finishOperation(const std::optional<Uuid>& identifier, TelemetryOperationStatus status,
                         TelemetryProperties properties = {});
    // Opens the feature's screen, closing another open one with the reason "navigation".
    void screenOpened(SorvelFeature feature);
    // Closes the open screen when it is the feature's; reason is "focus_lost", "navigation" or "closed".
    void screenExited(SorvelFeature feature, std::string_view reason);
    // The settings window's connection test.
    void sendTestEvent();

    // Whole milliseconds since a reading of the clock: 0 when the clock reads earlier, at most one day.
    std::int64_t durationMilliseconds(double since) const;

private:
    AnalyticsClient* analytics_;
    CrashReportingClient* crashReporting_;
    UserDefaults& defaults_;
    Uptime uptime_;
    LogSink log_;
    bool analyticsStarted_ = false;
    bool crashReportingStarted_ = false;
    std::optional<ActiveScreen> activeScreen_;
    std::unordered_map<Uuid, RunningOperation> operations_;
};

}  // namespace sorvel
