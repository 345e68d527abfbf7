/*
 * Chooses the sentence that reports a finished cleanup. The member detail() looks for a special
 * form first and falls back on the static detail(), which works from three counts alone. The order
 * of the tests decides which message wins when several apply.
 */
#include "SorvelApp/Cleanup/Logic/HomeCleanupFinishedCopy.h"

namespace sorvel {

std::string HomeCleanupFinishedCopy::detail() const {
    // Tested first, so that a stopped run with nothing deleted, or one with doubtful items, never
    // gets a sentence that speaks of confirmed results.
    if (deletedCount == 0 || unconfirmedCount > 0) return detail(deletedCount, requestedCount, unconfirmedCount);
    if (stopped) {
        return "Cleanup stopped. Items not yet started were left alone, and files already deleted can’t be "
               "restored.";
    }
    if (waitingApps > 0) return "Cleanup finished. Files for skipped or still-open apps were kept. See details below.";
    if (cleanedApps > 0) {
        std::string sentence = "Every app quit and its files were cleaned.";
        // With 5 requested and 3 deleted, this adds " 2 items stayed where they were."; with none
        // left over, the sentence stays as it is.
        const std::int64_t stayed = requestedCount - deletedCount;
        if (stayed >= 1) {
            sentence += " " + std::to_string(stayed) + (stayed == 1 ? " item" : " items") + " stayed where " +
                        (stayed == 1 ? "it was" : "they were") + ".";
        }
        return sentence;
    }
    return detail(deletedCount, requestedCount, unconfirmedCount);
}

std::string HomeCleanupFinishedCopy::detail(std::int64_t deleted, std::int64_t requested, std::int64_t unconfirmed) {
    static const std::string confirmed =
        "Confirmed deletions cannot be undone. Sizes are scan estimates; shared files and snapshots can keep disk "
        "space in use.";
    if (unconfirmed > 0)
        return "Some locations were only partly removed or could not be confirmed. Their size is excluded from the "
               "deleted total. See details below.";
    if (deleted == 0) return "Your files are unchanged. See what stayed and why below, then scan again.";
    // Also covers a deleted count above the requested one, which would otherwise print a negative
    // number. With 10 requested and 7 deleted, the text below starts "3 of 10 items stayed".
    if (requested - deleted < 1) return confirmed;
    return std::to_string(requested - deleted) + " of " + std::to_string(requested) +
           " items stayed where they were. " + confirmed;
}

std::string HomeCleanupFinishedCopy::reasonTitle(std::int64_t count, Reason reason) {
    const bool one = count == 1;
    std::string title = std::to_string(count) + (one ? " item" : " items");
    switch (reason) {
    case Reason::changed: return title + " changed or " + (one ? "wasn’t" : "weren’t") + " ready";
    case Reason::failed: return title + " couldn’t be deleted";
    case Reason::unconfirmed: return title + " couldn’t be confirmed as removed";
    case Reason::stopped: return title + " left alone when cleanup stopped";
    }
    // Reached only for a value outside the enumeration; every named reason returns above.
    return title;
}

}  // namespace sorvel
