// The closed set of usage events; the raw value is the name the event is sent under.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

enum class TelemetryEvent {
    appLaunched,
    onboardingCompleted,
    sectionOpened,
    homeScanStarted,
    homeScanCancelled,
    cleanupCompleted,
    sectionExited,
    featureAction,
    operationStarted,
    operationFinished,
    analyticsConnectionTest
};

// The text sent for the case.
std::string_view rawValue(TelemetryEvent value);
// Exactly one of the raw values (letter case significant, nothing trimmed); nothing for any other text.
std::optional<TelemetryEvent> telemetryEvent(std::string_view rawValue);

namespace TelemetryEvents {

// Declaration order.
inline constexpr std::array<TelemetryEvent, 11> allCases{
    TelemetryEvent::appLaunched,       TelemetryEvent::onboardingCompleted,    TelemetryEvent::sectionOpened,
    TelemetryEvent::homeScanStarted,   TelemetryEvent::homeScanCancelled,      TelemetryEvent::cleanupCompleted,
    TelemetryEvent::sectionExited,     TelemetryEvent::featureAction,          TelemetryEvent::operationStarted,
    TelemetryEvent::operationFinished, TelemetryEvent::analyticsConnectionTest};

}  // namespace TelemetryEvents

}  // namespace sorvel
