// The body of one upload to the analytics endpoint: the install identifier and the oldest queued events.
#pragma once

#include "SorvelApp/Telemetry/Logic/QueuedTelemetryEvent.h"
#include "platform/Uuid.h"

#include <cstddef>
#include <string>
#include <vector>

namespace sorvel::AnalyticsBatch {

inline constexpr std::size_t maximumEvents = 50;

// Compact JSON: {"install_id": "<UUID>", "events": [{"event", "insert_id", "time", "properties"}, ...]}.
std::string body(const Uuid& installID, const std::vector<QueuedTelemetryEvent>& events);

}  // namespace sorvel::AnalyticsBatch
