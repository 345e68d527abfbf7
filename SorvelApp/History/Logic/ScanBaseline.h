// Which earlier scan the latest one is compared with, and what the list of earlier scans and the
// fewer-than-two-scans state show.
#pragma once

#include "model/ScanSummary.h"
#include "platform/Uuid.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

struct HistoryDates;

// One earlier scan in the list.
struct ScanListRow {
    Uuid id;
    std::string date;  // abbreviated date
    std::string time;  // shortened time
    std::string size;  // "12 GB scanned · logical"
    std::string folderName;  // last component of the scanned folder
    // Not comparable with the latest scan (or no latest scan).
    bool differentScope = false;
    // The effective baseline.
    bool marked = false;

    bool operator==(const ScanListRow&) const = default;
};

// The comparison pane while the history has no latest summary or no baseline.
struct ScanHistoryIntro {
    std::string title;
    std::optional<std::string> latestBytes;  // the latest summary's total
    std::optional<std::string> latestDateLine;  // "Latest scan · " and its date

    bool operator==(const ScanHistoryIntro&) const = default;
};

namespace ScanBaseline {

inline constexpr std::string_view caption = "COMPARE LATEST WITH";
inline constexpr std::string_view emptyListText =
    "Earlier scans will appear here. The latest 20 summaries stay on this Mac.";
inline constexpr std::string_view differentScopeText = "Different scope or coverage";
inline constexpr std::string_view firstScanTitle = "Your first scan starts the story.";
inline constexpr std::string_view oneScanTitle = "A baseline for next time.";
inline constexpr std::string_view introHint =
    "Complete two scans of the same folder with matching size mode, exclusions and readable coverage to see changes "
    "here.";
inline constexpr std::string_view introNotice =
    "Scan history, not a backup. Local summaries cannot restore files or recover deleted data.";

// The first summary of the history (newest first), if any.
std::optional<ScanSummary> latestSummary(const std::vector<ScanSummary>& history);
// Every summary after the first, newest first.
std::vector<ScanSummary> baselineCandidates(const std::vector<ScanSummary>& history);
// The picked candidate while it is in the history, else the newest one the latest scan can be compared
// with, else the newest candidate; none without candidates.
std::optional<ScanSummary> effectiveBaseline(const std::vector<ScanSummary>& history,
                                             const std::optional<Uuid>& selected);
// Whether a latest summary exists and can be compared with `summary`.
bool comparableWithLatest(const std::vector<ScanSummary>& history, const ScanSummary& summary);

// The list's rows, in candidate order.
std::vector<ScanListRow> rows(const std::vector<ScanSummary>& history, const std::optional<Uuid>& selected,
                              const HistoryDates& dates);
ScanHistoryIntro intro(const std::vector<ScanSummary>& history, const HistoryDates& dates);

// The list's width for the width the comparisons tab has.
double listWidth(double availableWidth);

}  // namespace ScanBaseline

}  // namespace sorvel
