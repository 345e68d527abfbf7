/*
 * Builds the one-line progress text from the phase, the item counts and, when known, the byte
 * counts.
 */
#include "CleanupProgress.h"

#include "platform/SharedFormatters.h"

#include <algorithm>

namespace sorvel {

std::string CleanupProgress::summary() const { return summary(sharedByteCountFormatter()); }

std::string CleanupProgress::summary(const ByteCountFormatter& bytes) const {
    // The current item is the one after those finished: 2 of 10 done reads as item 3, and 10 of 10
    // stays at 10.
    const std::int64_t item = std::min(completed + 1, total);
    std::string text = phase == Phase::checking ? "Checking item " : "Permanently deleting item ";
    text += std::to_string(item) + " of " + std::to_string(total);
    if (bytesTotal >= 1)
        text += " · " + bytes.string(std::max<std::int64_t>(bytesDone, 0)) + " of " + bytes.string(bytesTotal);
    return text + "…";
}

}  // namespace sorvel
