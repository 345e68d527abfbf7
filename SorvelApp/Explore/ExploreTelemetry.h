// Usage reports of the Explore screen's actions.
#pragma once

#include "SorvelApp/Telemetry/SorvelTelemetry.h"

namespace sorvel {

inline void trackExploreAction(TelemetryAction action, TelemetryProperties properties = {}) {
    SorvelTelemetry::shared().trackFeatureAction(SorvelFeature::explore, action, std::move(properties));
}

}  // namespace sorvel
