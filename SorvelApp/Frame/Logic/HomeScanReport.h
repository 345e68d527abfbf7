// How the end of a Home scan is reported as a timed operation: cancelled, or finished with the
// number of locations found.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeScanActivity.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetryProperty.h"
#include "SorvelApp/Telemetry/Logic/TelemetryOperationStatus.h"

#include <cstdint>
#include <optional>

namespace sorvel {

struct HomeScanReport {
    // "home_scan_cancelled" goes out before the operation is finished.
    bool sendsCancelledEvent = false;
    TelemetryOperationStatus status = TelemetryOperationStatus::succeeded;
    TelemetryProperties properties;

    bool operator==(const HomeScanReport&) const = default;

    // resultCandidates: the candidates of the controller's result, none without a result.
    static HomeScanReport finished(HomeScanTerminalState state, std::optional<std::int64_t> resultCandidates);
};

}  // namespace sorvel
