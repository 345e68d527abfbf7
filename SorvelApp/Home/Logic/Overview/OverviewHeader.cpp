/*
 * Turns an optional storage status into the figures and sentences of the overview's header, and
 * sums up large-file and duplicate findings. The instance methods only read the status given at
 * construction, so they can be called in any order, and each has its own answer for a missing
 * status. used() feeds the filled fraction and the used text, while runningLow() picks the wording
 * of the subtitle and the note. The static functions depend on their arguments alone.
 */
#include "SorvelApp/Home/Logic/Overview/OverviewHeader.h"

#include "platform/SharedFormatters.h"
#include "platform/SaturatingMath.h"

#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {

std::string capacityText(std::int64_t bytes) { return sharedByteCountFormatter().string(bytes); }

}  // namespace

std::int64_t OverviewHeader::used() const {
    if (!status_) return 0;
    // A free figure above the total would give a negative result, so it counts as 0 used.
    return std::max<std::int64_t>(0, status_->total - status_->free);
}

double OverviewHeader::filledFraction() const {
    // A total below 1 returns here, which keeps the division below from dividing by zero.
    if (!status_ || status_->total < 1) return 0;
    const double fraction = static_cast<double>(used()) / static_cast<double>(status_->total);
    return std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0;
}

// The limit is strict: 49 free of 500 is 0.098 and counts as low, 50 of 500 is not.
bool OverviewHeader::runningLow() const {
    return status_ && status_->total > 0 &&
           static_cast<double>(status_->free) / static_cast<double>(status_->total) < 0.1;
}

std::string OverviewHeader::subtitle() const {
    if (!status_) return "Storage capacity is currently unavailable. You can still run a focused temporary-file scan.";
    if (runningLow())
        return status_->volumeName + " is almost full. Find what’s taking up space, then choose what goes.";
    return "Find what’s taking up space on " + status_->volumeName + ". Nothing changes until you choose.";
}

std::string OverviewHeader::usedText() const {
    return status_ ? capacityText(used()) + " used" : std::string("Capacity unavailable");
}

std::optional<std::string> OverviewHeader::totalText() const {
    if (!status_) return std::nullopt;
    return capacityText(status_->total) + " total";
}

std::optional<std::string> OverviewHeader::note() const {
    if (!status_) return std::nullopt;
    return capacityText(status_->free) + " available" + (runningLow() ? " · running low" : "");
}

std::string OverviewHeader::accessibilityLabel() const {
    if (!status_) return "Storage capacity unavailable";
    return capacityText(status_->free) + " available of " + capacityText(status_->total) + " on " + status_->volumeName;
}

double OverviewHeader::horizontalPadding(std::optional<double> windowWidth) {
    // A width of exactly 980 still gets the narrow padding; an unknown width gets the wide one.
    return windowWidth && *windowWidth <= 980 ? 22 : 30;
}

// The floor takes over below an offered height of 430, so the result can exceed what was offered.
double OverviewHeader::reviewHeight(double offeredHeight) { return std::max(offeredHeight - 70, 360.0); }

std::string OverviewHeader::scopeName(const std::optional<FileURL>& lastScanned) {
    return lastScanned ? lastScanned->lastPathComponent() : std::string("the scanned folder");
}

std::optional<HomeToolSummary> OverviewHeader::duplicatesSummary(DuplicateAnalysisState state,
                                                                 const std::vector<DuplicateGroup>& groups,
                                                                 const std::string& scope) {
    // No summary differs from an empty one: a completed analysis without extra copies returns zero
    // bytes and a zero count.
    if (state != DuplicateAnalysisState::completed) return std::nullopt;
    HomeToolSummary summary{.scope = scope};
    for (const auto& group : groups) {
        for (const auto& copy : group.extraCopies()) {
            summary.bytes = SaturatingMath::addBytes(summary.bytes, copy.identity.size);
            // Counts copies, not groups: two groups with 2 and 3 extra copies give 5.
            ++summary.count;
        }
    }
    return summary;
}

HomeToolSummary OverviewHeader::largeFilesSummary(const std::vector<LargeFileCandidate>& found,
                                                  const std::string& scope) {
    HomeToolSummary summary{.scope = scope};
    for (const auto& candidate : found) summary.bytes = SaturatingMath::addBytes(summary.bytes, candidate.bytes);
    summary.count = static_cast<std::int64_t>(found.size());
    return summary;
}

}  // namespace sorvel
