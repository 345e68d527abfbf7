/*
 * Derives the summary words and flags of a cleanup purely from the outcome's entries and totals,
 * keeping no state.
 */
#include "SorvelApp/Cleanup/Logic/CleanupResultText.h"

#include "platform/SharedFormatters.h"

#include <algorithm>

namespace sorvel {

namespace CleanupResultText {

std::int64_t unconfirmedCount(const CleanupOutcome& outcome) {
    return std::count_if(outcome.entries.begin(), outcome.entries.end(),
                         [](const CleanupEntryOutcome& entry) { return entry.status == CleanupStatus::unconfirmed; });
}

bool allDeleted(const CleanupOutcome& outcome) {
    // The count comparison alone would hold for an empty outcome, 0 being equal to 0, and report
    // success for a run that did nothing.
    return !outcome.entries.empty() && outcome.deletedCount() == static_cast<std::int64_t>(outcome.entries.size());
}

bool stopped(const CleanupOutcome& outcome) {
    return std::any_of(outcome.entries.begin(), outcome.entries.end(),
                       [](const CleanupEntryOutcome& entry) { return entry.status == CleanupStatus::cancelled; });
}

std::string headline(const CleanupOutcome& outcome) {
    if (outcome.deletedCount() > 0) {
        const std::int64_t freed = outcome.deletedBytes();
        // A zero or negative byte total says nothing useful about space, so the headline states
        // the deletion without a size.
        if (freed < 1) return "Permanently deleted";
        return "Deleted about " + sharedByteCountFormatter().string(freed) + " of files";
    }
    // Reached with nothing confirmed as deleted; a single unconfirmed entry is enough to rule out
    // the flat denial.
    return unconfirmedCount(outcome) < 1 ? "Nothing was deleted" : "Some files may have been deleted";
}

}  // namespace CleanupResultText

}  // namespace sorvel
