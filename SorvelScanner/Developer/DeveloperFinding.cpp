#include "DeveloperFinding.h"

#include "DeveloperScan.h"

#include <limits>

namespace sorvel {

namespace {

// Sizes add up without overflowing on absurd inputs.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

}  // namespace

std::vector<JunkCandidate> DeveloperFinding::removableParts() const {
    using Case = Readiness::Case;
    std::vector<JunkCandidate> removable;
    if (readiness.state != Case::ready && readiness.state != Case::partlyReady) return removable;
    for (const auto& part : parts)
        if (DeveloperScan::isRemovable(part)) removable.push_back(part);
    return removable;
}

bool DeveloperFinding::canClean() const { return cleanable(kind) && !removableParts().empty(); }

std::int64_t DeveloperFinding::removableBytes() const {
    std::int64_t total = 0;
    for (const auto& part : removableParts()) total = saturatingAdd(total, part.reclaimableEstimate());
    return total;
}

bool DeveloperFinding::selectedByDefault() const {
    return !projectID && sorvel::selectedByDefault(kind) && readiness == Readiness::ready() &&
           !removableParts().empty();
}

std::optional<DeveloperFinding> DeveloperFinding::updatingAfterCleanup(const PathMatcher& deleted,
                                                                       const PathMatcher& affected) const {
    const std::string changed(DeveloperScan::changedText);
    if (deleted.contains(url.path)) return std::nullopt;
    DeveloperFinding updated = *this;
    if (parts.empty()) {
        updated.readiness = Readiness::blocked(changed);
        return updated;
    }
    updated.parts.clear();
    for (const auto& part : parts) {
        if (deleted.contains(part.url.path)) continue;
        updated.parts.push_back(affected.overlaps(part.url.path) ? part.invalidated(changed) : part);
    }
    if (updated.parts.empty()) return std::nullopt;
    updated.bytes = 0;
    for (const auto& part : updated.parts) updated.bytes = saturatingAdd(updated.bytes, part.bytes);
    updated.readiness = DeveloperScan::readiness(updated.parts);
    return updated;
}

}  // namespace sorvel
