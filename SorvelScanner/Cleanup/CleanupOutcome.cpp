/*
 * Gives each cleanup status its word and derives display lines, counts and byte totals from an
 * outcome's entries. Nothing is cached, so every call walks the current entries.
 */
#include "CleanupOutcome.h"
#include "platform/SaturatingMath.h"

#include <algorithm>

namespace sorvel {

std::string_view rawValue(CleanupStatus status) {
    switch (status) {
    case CleanupStatus::deleted: return "deleted";
    case CleanupStatus::blocked: return "blocked";
    case CleanupStatus::failed: return "failed";
    case CleanupStatus::unconfirmed: return "unconfirmed";
    case CleanupStatus::cancelled: return "cancelled";
    }
    // Reached only by a value outside the enumeration.
    return "blocked";
}

std::vector<std::string> CleanupOutcome::detailLines() const {
    std::vector<std::string> lines;
    lines.reserve(entries.size());
    for (const auto& entry : entries) lines.push_back(entry.message + "\n" + entry.url.path);
    return lines;
}

std::int64_t CleanupOutcome::deletedCount() const {
    return std::count_if(entries.begin(), entries.end(),
                         [](const CleanupEntryOutcome& entry) { return entry.status == CleanupStatus::deleted; });
}

// Broader than `deletedCount`: a lone unconfirmed entry gives a count of 0 but true here.
bool CleanupOutcome::removedSomething() const {
    return std::any_of(entries.begin(), entries.end(), [](const CleanupEntryOutcome& entry) {
        return entry.status == CleanupStatus::deleted || entry.status == CleanupStatus::unconfirmed;
    });
}

std::int64_t CleanupOutcome::deletedBytes() const {
    std::int64_t total = 0;
    for (const auto& entry : entries) {
        // An unconfirmed entry may carry bytes too, but they stay out: 5 deleted and 7 unconfirmed
        // give 5. The addition saturates instead of overflowing.
        if (entry.status == CleanupStatus::deleted) total = SaturatingMath::addBytes(total, entry.bytes);
    }
    return total;
}

}  // namespace sorvel
