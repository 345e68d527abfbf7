// How a reported operation ended.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

enum class TelemetryOperationStatus { succeeded, failed, cancelled, blocked };

// The text sent for the case.
std::string_view rawValue(TelemetryOperationStatus value);
// Exactly one of the raw values (letter case significant, nothing trimmed); nothing for any other text.
std::optional<TelemetryOperationStatus> telemetryOperationStatus(std::string_view rawValue);

namespace TelemetryOperationStatuses {

// Declaration order.
inline constexpr std::array<TelemetryOperationStatus, 4> allCases{
    TelemetryOperationStatus::succeeded, TelemetryOperationStatus::failed, TelemetryOperationStatus::cancelled,
    TelemetryOperationStatus::blocked};

}  // namespace TelemetryOperationStatuses

}  // namespace sorvel
