// What the cleanup log shows for a cleanup history: the totals line and the newest cleanups, one line each.
#pragma once

#include "model/CleanupRecord.h"
#include "platform/Uuid.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

struct HistoryDates;

struct CleanupLogLine {
    Uuid id;
    std::string description;
    std::string date;  // abbreviated date, shortened time

    bool operator==(const CleanupLogLine&) const = default;
};

struct CleanupLogContent {
    static constexpr std::size_t shownLimit = 12;
    static constexpr std::string_view title = "Cleanups";
    static constexpr std::string_view emptyText = "Cleanups you run from Sorvel will be listed here.";
    static constexpr std::string_view note =
        "Sizes are estimates. Earlier versions moved items to the Trash; current cleanups delete them permanently.";

    // Why cleanups are not being recorded, from the engine; shown above the log, in place of the empty text.
    std::optional<std::string> serviceMessage;
    bool isEmpty = true;
    // Over the whole history; empty when neither total is greater than 0.
    std::string totals;
    // The newest records first, at most shownLimit.
    std::vector<CleanupLogLine> lines;

    // `history` newest first.
    static CleanupLogContent make(const std::vector<CleanupRecord>& history, const HistoryDates& dates,
                                  std::optional<std::string> serviceMessage = std::nullopt);
    // The line of one record: what it did, with its bytes, its items and the items that stayed.
    static std::string description(const CleanupRecord& record);

    bool operator==(const CleanupLogContent&) const = default;
};

}  // namespace sorvel
