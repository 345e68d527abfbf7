// Decides what one screen reports to the telemetry as opened and exited, from whether it is enabled and
// shown in the key window of the active application. Every change of the shown screen passes through an exit.
#pragma once

#include "SorvelApp/Telemetry/Logic/SorvelFeature.h"

#include <optional>

namespace sorvel {

class SorvelTelemetry;

class AnalyticsScreenProbe {
public:
    // Where the probe's screen stands, as its window system tells it.
    struct Visibility {
        bool inWindow = false;  // the screen is placed and shown in a window
        bool windowIsKey = false;  // that window is the one receiving the user's input
        bool applicationActive = false;  // the application is the frontmost one
        bool operator==(const Visibility&) const = default;
    };

    explicit AnalyticsScreenProbe(SorvelTelemetry& telemetry);

    SorvelFeature feature = SorvelFeature::overview;
    bool enabled = false;
    // The screen reported as opened and not yet as exited.
    const std::optional<SorvelFeature>& reported() const { return reported_; }

    // `feature` when enabled, in a window that is key, in an active application that is not resigning;
    // otherwise none.
    std::optional<SorvelFeature> currentScreen(const Visibility& visibility, bool appResigning) const;
    // A change of the current screen from what was reported reports the exit ("focus_lost") first, then the
    // opening of the new current screen.
    void reevaluate(const Visibility& visibility, bool appResigning);

private:
    SorvelTelemetry& telemetry_;
    std::optional<SorvelFeature> reported_;
};

}  // namespace sorvel
