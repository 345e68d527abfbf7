/*
 * Keeps a window of seconds-per-location samples and turns their mean into a remaining time while
 * the samples agree. apply() folds the scanner's reports in, and the other methods only read, so
 * they must be given the same clock. A stage report clears everything, and a report with nothing
 * completed sets the total that later reports must match.
 */
#include "SorvelApp/Home/Logic/Common/ScanTimeEstimate.h"

#include "platform/SharedFormatters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace sorvel {

void ScanTimeEstimate::apply(const ScanTimingProgress& report, double now) {
    switch (report.kind) {
    case ScanTimingProgress::Case::stage: *this = ScanTimeEstimate{}; return;
    case ScanTimingProgress::Case::finishing: finishing = true; return;
    case ScanTimingProgress::Case::entries:
    case ScanTimingProgress::Case::files: return;
    case ScanTimingProgress::Case::measuring: break;
    }
    const std::int64_t c = report.completed;
    const std::int64_t t = report.total;
    const double e = report.elapsed;
    if (c < 0 || t < c || e < 0 || !std::isfinite(e)) return;
    if (c == 0) {
        *this = ScanTimeEstimate{.total = t, .lastUpdate = now};
        return;
    }
    // Dropping a repeated count, an earlier time or another total also keeps the divisor below at
    // 1 or more.
    if (completed >= c || e < elapsed || t != total) return;
    // One report may cover several locations: going from 4 to 6 in 3 s adds a single sample of 1.5
    // s.
    samples.push_back((e - elapsed) / static_cast<double>(c - completed));
    if (samples.size() > maximumSamples) samples.erase(samples.begin());
    completed = c;
    elapsed = e;
    lastUpdate = now;
    finishing = c == t;
}

std::optional<double> ScanTimeEstimate::remainingSeconds(double now) const {
    if (finishing || completed < 5 || samples.size() < 5 || elapsed < 3.0 || total <= completed) return std::nullopt;
    const double count = static_cast<double>(samples.size());
    const double mean = std::accumulate(samples.begin(), samples.end(), 0.0) / count;
    if (!(mean > 0.05)) return std::nullopt;
    double squares = 0;
    for (double sample : samples) squares += (sample - mean) * (sample - mean);
    // Deviation over mean: samples of 1, 1, 1, 1 and 6 s have mean 2 and deviation 2, a ratio of
    // 1, so no estimate.
    if (std::sqrt(squares / count) / mean > 0.8) return std::nullopt;
    const double since = std::max(0.0, now - lastUpdate);
    if (since > std::max(2 * mean, 5.0)) return std::nullopt;
    // With 10 locations left at 2 s each and 4 s since the last report, this gives 16 s. One mean
    // is the floor.
    return std::max(static_cast<double>(total - completed) * mean - since, mean);
}

std::string ScanTimeEstimate::remainingText(double now) const {
    if (finishing) return "Finishing scan…";
    const auto remaining = remainingSeconds(now);
    if (!remaining) return "Estimating time remaining…";
    if (*remaining < 60) return "Less than a minute remaining";
    return "About " + std::to_string(static_cast<std::int64_t>(std::ceil(*remaining / 60))) + " minutes remaining";
}

std::string ScanTimeEstimate::lines(std::int64_t filesChecked, std::int64_t elapsedSeconds, double now) const {
    std::vector<std::string> parts;
    if (filesChecked >= 1)
        parts.push_back(sharedNumberFormatter().stringOrPlainDigits(filesChecked) + " files checked");
    if (filesChecked == 0 || finishing || remainingSeconds(now)) parts.push_back(remainingText(now));
    char clock[48];
    std::snprintf(clock, sizeof clock, "%lld:%02lld elapsed", static_cast<long long>(elapsedSeconds / 60),
                  static_cast<long long>(elapsedSeconds % 60));
    parts.emplace_back(clock);
    std::string joined;
    for (const auto& part : parts) joined += (joined.empty() ? "" : " · ") + part;
    return joined;
}

}  // namespace sorvel
