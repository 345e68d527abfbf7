/*
 * Turns cleanup records into finished display strings, so the code that shows them only has to lay
 * them out. make() takes the totals from the whole history but the lines from its first entries,
 * each worded by description().
 */
#include "SorvelApp/History/Logic/CleanupLogContent.h"

#include "SorvelApp/History/Logic/CleanupTotalsText.h"
#include "model/CleanupHistory.h"
#include "SorvelApp/History/Logic/HistoryDates.h"
#include "platform/SharedFormatters.h"

#include <algorithm>

namespace sorvel {

namespace {

constexpr std::string_view logSeparator = " \u00B7 ";

}  // namespace

std::string CleanupLogContent::description(const CleanupRecord& record) {
    const std::string bytes = sharedByteCountFormatter().string(record.bytes);
    // Counts are plain decimals, without grouping.
    const std::string items = std::to_string(record.itemCount) + (record.itemCount == 1 ? " item" : " items");
    // A deleted record with 3 items and 2 not moved reads "Freed about … · 3 items · 2 stayed";
    // with none left behind, the last part and its separator vanish. The deletedFromTrash and
    // putBack lines leave this part out.
    const std::string stayed =
        record.notMovedCount > 0 ? std::string(logSeparator) + std::to_string(record.notMovedCount) + " stayed" : "";
    switch (record.kind) {
    case CleanupRecord::Kind::deleted: return "Freed about " + bytes + std::string(logSeparator) + items + stayed;
    case CleanupRecord::Kind::movedToTrash:
        return "Moved " + bytes + " to Trash" + std::string(logSeparator) + items + stayed;
    case CleanupRecord::Kind::deletedFromTrash:
        return "Freed " + bytes + " by deleting from Trash" + std::string(logSeparator) + items;
    case CleanupRecord::Kind::putBack: return "Put back " + items;
    }
    // Reached when the kind matches none of the cases above; the line then gives the item count
    // alone.
    return items;
}

CleanupLogContent CleanupLogContent::make(const std::vector<CleanupRecord>& history, const HistoryDates& dates,
                                          std::optional<std::string> serviceMessage) {
    CleanupLogContent content;
    // Set before the early return, so an empty history can still carry the reason why nothing is
    // recorded.
    content.serviceMessage = std::move(serviceMessage);
    content.isEmpty = history.empty();
    if (content.isEmpty) return content;
    const CleanupHistory::Totals totals = CleanupHistory::totals(history);
    content.totals = cleanupTotalsText(totals.moved, totals.freed).value_or("");
    // A history of 30 records gives 12 lines, from index 0 to 11, while the totals above still
    // count all 30. Taking the front yields the newest only because the caller passes the history
    // newest first.
    const std::size_t shown = std::min(history.size(), shownLimit);
    content.lines.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) {
        const CleanupRecord& record = history[i];
        content.lines.push_back({record.id, description(record), dates.dateAndTime.string(record.date)});
    }
    return content;
}

}  // namespace sorvel
