#include "SorvelApp/Frame/Logic/HomeScanReport.h"

namespace sorvel {

HomeScanReport HomeScanReport::finished(HomeScanTerminalState state, std::optional<std::int64_t> resultCandidates) {
    if (state == HomeScanTerminalState::cancelled) return {true, TelemetryOperationStatus::cancelled, {}};
    return {false,
            resultCandidates ? TelemetryOperationStatus::succeeded : TelemetryOperationStatus::failed,
            {{"result_count", SorvelTelemetryProperty::number(resultCandidates.value_or(0))}}};
}

}  // namespace sorvel
