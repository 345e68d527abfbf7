/*
 * Converts operation outcomes to their sent texts and back, using the enum number as the shared
 * index.
 */
#include "TelemetryOperationStatus.h"

#include <cstddef>

namespace sorvel {

namespace {
// Enum order is required: cancelled is number 2 and reads "cancelled" at index 2.
constexpr std::array<std::string_view, 4> operationStatusRawValues{"succeeded", "failed", "cancelled", "blocked"};
}

std::string_view rawValue(TelemetryOperationStatus value) {
    return operationStatusRawValues[static_cast<std::size_t>(value)];
}

std::optional<TelemetryOperationStatus> telemetryOperationStatus(std::string_view rawValue) {
    for (std::size_t i = 0; i < operationStatusRawValues.size(); ++i) {
        if (operationStatusRawValues[i] == rawValue) return TelemetryOperationStatuses::allCases[i];
    }
    return std::nullopt;
}

}  // namespace sorvel
