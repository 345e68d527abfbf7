#include "SorvelApp/Frame/Logic/HomeScanAnalytics.h"

#include "SorvelApp/Frame/Logic/HomeScanReport.h"
#include "SorvelApp/Home/Logic/Common/HomeScanActivity.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"

namespace sorvel {

HomeScanAnalytics::HomeScanAnalytics(HomeScanActivity& scan, SorvelTelemetry& telemetry)
    : scan_(scan), telemetry_(telemetry), scanning_(scan.scanning.get()) {}

void HomeScanAnalytics::scanningChanged() {
    const bool from = scanning_;
    const bool to = scan_.scanning.get();
    scanning_ = to;
    if (!from && to) {
        telemetry_.track(TelemetryEvent::homeScanStarted);
        operation_ = telemetry_.startOperation(SorvelFeature::overview, SorvelOperation::homeScan);
    } else if (from && !to) {
        const HomeScanReport report = HomeScanReport::finished(scan_.terminalState(), scan_.resultCandidateCount());
        if (report.sendsCancelledEvent) telemetry_.track(TelemetryEvent::homeScanCancelled);
        telemetry_.finishOperation(operation_, report.status, report.properties);
        operation_.reset();
    }
}

}  // namespace sorvel
