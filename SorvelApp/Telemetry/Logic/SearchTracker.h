// Reports a screen's search once the user has paused typing: every change of the query text cancels the
// pending report and starts a new wait, so one "search" action goes out per pause, with the result count
// given together with that query, and only while the telemetry's open screen is the search's feature.
#pragma once

#include "SorvelApp/Telemetry/Logic/SorvelFeature.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace sorvel {

class SorvelTelemetry;
class TelemetryTimer;

class SearchTracker {
public:
    static constexpr std::chrono::milliseconds pause{700};

    SearchTracker(SorvelTelemetry& telemetry, SorvelFeature feature, std::unique_ptr<TelemetryTimer> timer);
    // The view went away: a pending report is cancelled.
    ~SearchTracker();
    SearchTracker(const SearchTracker&) = delete;
    SearchTracker& operator=(const SearchTracker&) = delete;

    // Called with the field's text and its result count whenever either may have changed. Only a change of
    // the text (or the first call) restarts the wait; an empty text waits for nothing.
    void update(const std::string& query, std::int64_t resultCount);

private:
    void report(SorvelFeature feature, std::int64_t resultCount);

    SorvelTelemetry& telemetry_;
    SorvelFeature feature_;
    std::unique_ptr<TelemetryTimer> timer_;
    std::optional<std::string> query_;
};

}  // namespace sorvel
