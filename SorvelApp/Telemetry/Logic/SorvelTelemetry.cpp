/*
 * Decides from the stored consent whether analytics and crash reporting run, and turns application
 * activity into events. applyConsent() is the one place that starts and stops both clients, so it
 * has to run after each change of the settings. Screens and operations are remembered with their
 * start time while tracking is active, and their closing events carry the elapsed time. All events
 * pass through track(), which checks consent again and lets TelemetrySchema settle which
 * properties go out.
 */
#include "SorvelTelemetry.h"

#include "SorvelApp/Telemetry/Logic/AnalyticsClient.h"
#include "SorvelApp/Telemetry/Logic/CrashReportingClient.h"
#include "SorvelApp/Telemetry/Logic/TelemetryConsent.h"
#include "SorvelApp/Telemetry/Logic/TelemetrySchema.h"
#include "platform/PlatformInfo.h"
#include "platform/UserDefaults.h"

#include <syslog.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sorvel {

namespace {
constexpr std::chrono::seconds crashFlushTimeout{2};
constexpr double oneDaySeconds = 86'400;
}  // namespace

// Both clients may be null, which counts as not configured. Nothing is started here; that waits
// for applyConsent().
SorvelTelemetry::SorvelTelemetry(AnalyticsClient* analytics, CrashReportingClient* crashReporting,
                                 UserDefaults& defaults, Uptime uptime, LogSink log)
    : analytics_(analytics),
      crashReporting_(crashReporting),
      defaults_(defaults),
      uptime_(std::move(uptime)),
      log_(std::move(log)) {
    analyticsConfigured = analytics_ != nullptr && analytics_->isConfigured();
    crashReportingConfigured = crashReporting_ != nullptr;
}

double SorvelTelemetry::systemUptime() {
    // steady_clock is CLOCK_MONOTONIC here, which stands still while the system sleeps.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void SorvelTelemetry::systemLog(std::string_view line) {
    // The length is given explicitly because a string_view need not end in a null character.
    syslog(LOG_INFO, "Telemetry: %.*s", static_cast<int>(line.size()), line.data());
}

// The order matters: the default must be stored before consent is read, and analytics must be
// started before the launch event, which track() would otherwise drop.
void SorvelTelemetry::appDidStart() {
    TelemetryConsent::storeFirstRunDefault(defaults_);
    applyConsent();
    track(TelemetryEvent::appLaunched,
          {{"architecture", SorvelTelemetryProperty::text(std::string(PlatformInfo::architecture()))}});
}

void SorvelTelemetry::setConsent(bool analytics, bool crashDiagnostics) {
    // Both values are stored first, since applyConsent() takes its answer from defaults_ and not
    // from arguments.
    defaults_.set(TelemetryConsent::analyticsKey, analytics);
    defaults_.set(TelemetryConsent::crashDiagnosticsKey, crashDiagnostics);
    applyConsent();
}

void SorvelTelemetry::applyConsent() {
    // An endpoint can be configured later; until then nothing could ever be sent.
    if (const bool configured = analytics_ != nullptr && analytics_->isConfigured();
        configured != analyticsConfigured.get())
        analyticsConfigured = configured;
    if (TelemetryConsent::analyticsAllowed(defaults_) && analyticsConfigured.get()) {
        // The started flags make repeated calls harmless: a client is started or stopped only when
        // its state really changes.
        if (!analyticsStarted_) {
            analytics_->start();
            analyticsStarted_ = true;
            trackingActive = true;
            connectionStatus = std::string(statusOn);
            log_("Anonymous product analytics enabled");
        }
    } else if (analyticsStarted_) {
        analytics_->stop();
        analyticsStarted_ = false;
        trackingActive = false;
        // The open screen and running operations are forgotten without closing events. An
        // identifier handed out before this point is unknown to finishOperation() afterwards, even
        // if analytics is enabled again.
        activeScreen_.reset();
        operations_.clear();
        connectionStatus = std::string(statusOff);
        log_("Anonymous product analytics disabled");
    } else if (analytics_ != nullptr) {
        // Events a former run queued and could not send must not wait on disk for a later opt-in.
        analytics_->discardUnsent();
    }

    if (TelemetryConsent::crashDiagnosticsAllowed(defaults_) && crashReportingConfigured.get() &&
        crashReporting_ != nullptr) {
        if (!crashReportingStarted_) {
            crashReporting_->start();
            crashReportingStarted_ = true;
            log_("Crash diagnostics enabled");
        }
    } else if (crashReportingStarted_) {
        crashReporting_->close();
        crashReportingStarted_ = false;
        log_("Crash diagnostics disabled");
    }
}

void SorvelTelemetry::track(TelemetryEvent event, const TelemetryProperties& properties) {
    const std::string_view name = TelemetrySchema::eventName(event);
    // Logged before the checks, so the local log names events that are not sent as well.
    log_("Event: " + std::string(name));
    // Consent is read afresh for each event, so a setting withdrawn in defaults_ takes effect even
    // before applyConsent() stops the client.
    if (!TelemetryConsent::analyticsAllowed(defaults_) || !analyticsStarted_) return;
    // No result means the schema refused the event, and it is dropped whole.
    const auto outgoing = TelemetrySchema::outgoingProperties(event, properties);
    if (!outgoing) return;
    analytics_->track(name, *outgoing);
}

void SorvelTelemetry::trackFeatureAction(SorvelFeature feature, TelemetryAction action,
                                         TelemetryProperties properties) {
    if (!trackingActive.get()) return;
    // Only actions of the open screen's own feature count towards the action_count reported when
    // it closes.
    if (activeScreen_ && activeScreen_->feature == feature) ++activeScreen_->actionCount;
    // Overwrites any feature or action entry the caller put into the properties.
    properties.insert_or_assign("feature", SorvelTelemetryProperty::text(std::string(rawValue(feature))));
    properties.insert_or_assign("action", SorvelTelemetryProperty::text(std::string(rawValue(action))));
    track(TelemetryEvent::featureAction, properties);
}

std::optional<Uuid> SorvelTelemetry::startOperation(SorvelFeature feature, SorvelOperation operation) {
    // Without tracking there is no identifier, and finishOperation() accepts that empty value, so
    // callers need no check of their own.
    if (!trackingActive.get()) return std::nullopt;
    const Uuid identifier = Uuid::random();
    operations_[identifier] = RunningOperation{feature, operation, uptime_()};
    track(TelemetryEvent::operationStarted,
          {{"feature", SorvelTelemetryProperty::text(std::string(rawValue(feature)))},
           {"operation", SorvelTelemetryProperty::text(std::string(rawValue(operation)))},
           {"operation_id", SorvelTelemetryProperty::text(identifier.uuidString())}});
    return identifier;
}

void SorvelTelemetry::finishOperation(const std::optional<Uuid>& identifier, TelemetryOperationStatus status,
                                      TelemetryProperties properties) {
    if (!identifier) return;
    const auto found = operations_.find(*identifier);
    if (found == operations_.end()) return;
    // Copied because erasing destroys the entry. Erasing before the report means a second finish
    // with the same identifier does nothing.
    const RunningOperation running = found->second;
    operations_.erase(found);
    properties.insert_or_assign("feature", SorvelTelemetryProperty::text(std::string(rawValue(running.feature))));
    properties.insert_or_assign("operation", SorvelTelemetryProperty::text(std::string(rawValue(running.operation))));
    properties.insert_or_assign("operation_id", SorvelTelemetryProperty::text(identifier->uuidString()));
    properties.insert_or_assign("status", SorvelTelemetryProperty::text(std::string(rawValue(status))));
    properties.insert_or_assign("duration_ms", SorvelTelemetryProperty::number(durationMilliseconds(running.start)));
    track(TelemetryEvent::operationFinished, properties);
}

void SorvelTelemetry::screenOpened(SorvelFeature feature) {
    if (!trackingActive.get()) return;
    if (activeScreen_) {
        // Opening the same screen again keeps its start time and action count. A different screen
        // is closed first, so its exit event precedes the new opening.
        if (activeScreen_->feature == feature) return;
        screenExited(activeScreen_->feature, "navigation");
    }
    activeScreen_ = ActiveScreen{feature, uptime_(), 0};
    track(TelemetryEvent::sectionOpened, {{"section", SorvelTelemetryProperty::text(std::string(rawValue(feature)))}});
}

void SorvelTelemetry::screenExited(SorvelFeature feature, std::string_view reason) {
    // An exit that arrives late, after another screen has opened, must not close that newer one.
    if (!activeScreen_ || activeScreen_->feature != feature) return;
    const ActiveScreen closed = *activeScreen_;
    activeScreen_.reset();
    track(TelemetryEvent::sectionExited,
          {{"section", SorvelTelemetryProperty::text(std::string(rawValue(feature)))},
           {"duration_ms", SorvelTelemetryProperty::number(durationMilliseconds(closed.start))},
           {"action_count", SorvelTelemetryProperty::number(closed.actionCount)},
           {"reason", SorvelTelemetryProperty::text(std::string(reason))}});
}

void SorvelTelemetry::sendTestEvent() {
    if (!trackingActive.get()) return;
    track(TelemetryEvent::analyticsConnectionTest, {{"verification", SorvelTelemetryProperty::flag(true)}});
    if (analyticsStarted_) analytics_->flush();
    if (crashReportingStarted_ && TelemetryConsent::crashDiagnosticsAllowed(defaults_)) {
        // Waits at most two seconds for crash reports to go out.
        crashReporting_->flush(crashFlushTimeout);
    }
    connectionStatus = std::string(statusTestSent);
}

std::int64_t SorvelTelemetry::durationMilliseconds(double since) const {
    const double seconds = uptime_() - since;
    // Limits the result to one day, 86,400,000 ms, before the cast, so a huge reading cannot
    // overflow the integer.
    if (seconds > oneDaySeconds) return static_cast<std::int64_t>(oneDaySeconds) * 1000;
    if (!(seconds > 0)) return 0;  // also a NaN reading
    // Fractions of a millisecond are cut off, not rounded: 1.2345 seconds gives 1234.
    return static_cast<std::int64_t>(std::trunc(seconds * 1000));
}

}  // namespace sorvel
