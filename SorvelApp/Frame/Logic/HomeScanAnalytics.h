// The Home scan as a timed operation of the usage report: "home_scan_started" and the operation's start when a
// scan starts; at its end "home_scan_cancelled" for a cancelled one and the operation finished as the report says.
#pragma once

#include "platform/Uuid.h"

#include <optional>

namespace sorvel {

class HomeScanActivity;
class SorvelTelemetry;

class HomeScanAnalytics {
public:
    HomeScanAnalytics(HomeScanActivity& scan, SorvelTelemetry& telemetry);

    // Follows the scan's scanning flag; a call without a change does nothing.
    void scanningChanged();
    // The operation of the scan that runs.
    const std::optional<Uuid>& operation() const { return operation_; }

private:
    HomeScanActivity& scan_;
    SorvelTelemetry& telemetry_;
    bool scanning_;
    std::optional<Uuid> operation_;
};

}  // namespace sorvel
