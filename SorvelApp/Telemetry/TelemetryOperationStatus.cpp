#include "TelemetryOperationStatus.h"

#include <cstddef>

namespace sorvel {

namespace {
constexpr std::array<std::string_view, 4> rawValues{"succeeded", "failed", "cancelled", "blocked"};
}

std::string_view rawValue(TelemetryOperationStatus value) { return rawValues[static_cast<std::size_t>(value)]; }

std::optional<TelemetryOperationStatus> telemetryOperationStatus(std::string_view rawValue) {
    for (std::size_t i = 0; i < rawValues.size(); ++i) {
        if (rawValues[i] == rawValue) return TelemetryOperationStatuses::allCases[i];
    }
    return std::nullopt;
}

}  // namespace sorvel
