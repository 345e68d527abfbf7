/*
 * Keeps the last reported screen and compares it with the one current now, so repeated calls with
 * an unchanged state report nothing. The public fields take effect only at the next reevaluate().
 */
#include "AnalyticsScreenProbe.h"

#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"

namespace sorvel {

AnalyticsScreenProbe::AnalyticsScreenProbe(SorvelTelemetry& telemetry) : telemetry_(telemetry) {}

std::optional<SorvelFeature> AnalyticsScreenProbe::currentScreen(const Visibility& visibility,
                                                                 bool appResigning) const {
    if (enabled && visibility.inWindow && visibility.windowIsKey && visibility.applicationActive && !appResigning) {
        return feature;
    }
    return std::nullopt;
}

void AnalyticsScreenProbe::reevaluate(const Visibility& visibility, bool appResigning) {
    const std::optional<SorvelFeature> current = currentScreen(visibility, appResigning);
    if (!reported_) {
        if (!current) return;
        reported_ = current;
        telemetry_.screenOpened(*current);
        return;
    }
    if (reported_ == current) return;
    // Needs the old value, so it runs before the assignment below. A feature change while visible
    // gives an exit of the old one, then an opening of the new.
    telemetry_.screenExited(*reported_, "focus_lost");
    reported_ = current;
    if (current) telemetry_.screenOpened(*current);
}

}  // namespace sorvel
