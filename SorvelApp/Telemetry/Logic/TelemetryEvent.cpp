/*
 * Maps usage events to their sent names and back by shared position in the enum, the text table
 * and allCases.
 */
#include "TelemetryEvent.h"

#include <cstddef>

namespace sorvel {

namespace {
// Must keep the enum's order: sectionExited is number 6, so "section_exited" stands at index 6.
constexpr std::array<std::string_view, 11> eventRawValues{
    "app_launched",        "onboarding_completed", "section_opened",           "home_scan_started",
    "home_scan_cancelled", "cleanup_completed",    "section_exited",           "feature_action",
    "operation_started",   "operation_finished",   "analytics_connection_test"};
}

std::string_view rawValue(TelemetryEvent value) { return eventRawValues[static_cast<std::size_t>(value)]; }

std::optional<TelemetryEvent> telemetryEvent(std::string_view rawValue) {
    for (std::size_t i = 0; i < eventRawValues.size(); ++i) {
        if (eventRawValues[i] == rawValue) return TelemetryEvents::allCases[i];
    }
    return std::nullopt;
}

}  // namespace sorvel
