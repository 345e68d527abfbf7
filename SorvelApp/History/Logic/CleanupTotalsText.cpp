/*
 * Joins the moved and freed byte totals into one sentence, leaving out a total that is zero or
 * negative.
 */
#include "SorvelApp/History/Logic/CleanupTotalsText.h"

#include "platform/SharedFormatters.h"

namespace sorvel {

std::optional<std::string> cleanupTotalsText(std::int64_t moved, std::int64_t freed) {
    if (moved <= 0 && freed <= 0) return std::nullopt;
    const ByteCountFormatter& bytes = sharedByteCountFormatter();
    std::string text = "So far with Sorvel: ";
    if (moved > 0) text += bytes.string(moved) + " moved to Trash";
    // The dot goes only between two parts; with moved at 0 the text runs straight on to "about".
    if (moved > 0 && freed > 0) text += " \u00B7 ";
    if (freed > 0) text += "about " + bytes.string(freed) + " of files deleted";
    return text;
}

}  // namespace sorvel
