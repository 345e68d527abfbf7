// Usage reports of the Explore screen's actions.
#pragma once

#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"

namespace sorvel {

inline void trackExploreAction(SorvelTelemetry& telemetry, TelemetryAction action,
                               TelemetryProperties properties = {}) {
    telemetry.trackFeatureAction(SorvelFeature::explore, action, std::move(properties));
}

}  // namespace sorvel
