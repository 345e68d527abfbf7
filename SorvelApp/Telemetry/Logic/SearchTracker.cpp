/*
 * Waits for a pause in typing before a search is counted. update() restarts the timer, whose
 * callback report() checks the open screen and passes the count on to the telemetry; the query
 * text itself is not sent.
 */
#include "SearchTracker.h"

#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/Logic/TelemetryTimer.h"

namespace sorvel {

SearchTracker::SearchTracker(SorvelTelemetry& telemetry, SorvelFeature feature, std::unique_ptr<TelemetryTimer> timer)
    : telemetry_(telemetry), feature_(feature), timer_(std::move(timer)) {}

// The callback holds this object's address and must not run after it is gone.
SearchTracker::~SearchTracker() { timer_->cancel(); }

void SearchTracker::update(const std::string& query, std::int64_t resultCount) {
    if (query_ == query) return;
    query_ = query;
    // Comes before the empty check, so clearing the field also drops a waiting report.
    timer_->cancel();
    if (query.empty()) return;
    timer_->start(pause, [this, feature = feature_, resultCount] { report(feature, resultCount); });
}

void SearchTracker::report(SorvelFeature feature, std::int64_t resultCount) {
    const auto& screen = telemetry_.activeScreen();
    if (!screen || screen->feature != feature) return;
    telemetry_.trackFeatureAction(feature, TelemetryAction::search,
                                  {{"result_count", SorvelTelemetryProperty::number(resultCount)}});
}

}  // namespace sorvel
