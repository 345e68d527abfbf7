/*
 * Picks the earlier scan that the latest one is compared with, and prepares the texts of the scan
 * list and its introduction. The front of the history is taken as the latest scan and the rest as
 * candidates, so callers must pass it newest first. effectiveBaseline() makes the choice, and
 * rows() uses the same choice to mark the list.
 */
#include "SorvelApp/History/Logic/ScanBaseline.h"

#include "SorvelApp/History/Logic/HistoryDates.h"
#include "platform/FileURL.h"
#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"

namespace sorvel::ScanBaseline {

std::optional<ScanSummary> latestSummary(const std::vector<ScanSummary>& history) {
    if (history.empty()) return std::nullopt;
    return history.front();
}

std::vector<ScanSummary> baselineCandidates(const std::vector<ScanSummary>& history) {
    if (history.size() < 2) return {};
    return {history.begin() + 1, history.end()};
}

// Tries the selected scan, then the newest compatible one, then the newest of all candidates. Take
// A, B, C, D with A the latest and only C compatible with it: selecting D gives D, and no
// selection gives C. Selecting A also gives C, because the search starts at the second entry.
std::optional<ScanSummary> effectiveBaseline(const std::vector<ScanSummary>& history,
                                             const std::optional<Uuid>& selected) {
    // Guarantees that begin() + 1 points to a real entry, which the last line dereferences without
    // a further check.
    if (history.size() < 2) return std::nullopt;
    const auto candidates = std::vector<ScanSummary>::const_iterator(history.begin() + 1);
    if (selected) {
        for (auto it = candidates; it != history.end(); ++it) {
            if (it->id == *selected) return *it;
        }
    }
    for (auto it = candidates; it != history.end(); ++it) {
        if (history.front().compatible(*it)) return *it;
    }
    // No candidate is compatible, so the newest one is returned anyway; rows() flags it as
    // differentScope.
    return *candidates;
}

bool comparableWithLatest(const std::vector<ScanSummary>& history, const ScanSummary& summary) {
    return !history.empty() && history.front().compatible(summary);
}

std::vector<ScanListRow> rows(const std::vector<ScanSummary>& history, const std::optional<Uuid>& selected,
                              const HistoryDates& dates) {
    // Worked out once before the loop, since the choice depends on the whole history and not on
    // the row. It is empty with fewer than two scans, but then there are no rows either.
    const std::optional<ScanSummary> baseline = effectiveBaseline(history, selected);
    std::vector<ScanListRow> result;
    for (const ScanSummary& summary : baselineCandidates(history)) {
        result.push_back({
            .id = summary.id,
            .date = dates.date.string(summary.date),
            .time = dates.time.string(summary.date),
            .size = sharedByteCountFormatter().string(summary.bytes) + " scanned \u00B7 " +
                    UnicodeText::lowercased(summary.mode),
            .folderName = UnicodeText::decodedForDisplay(FileURL(summary.root).lastPathComponent()),
            .differentScope = !comparableWithLatest(history, summary),
            .marked = baseline && baseline->id == summary.id,
        });
    }
    return result;
}

// Any history that is not empty gets oneScanTitle, whatever its length; without a scan, the size
// and date line keep their defaults.
ScanHistoryIntro intro(const std::vector<ScanSummary>& history, const HistoryDates& dates) {
    ScanHistoryIntro result;
    result.title = std::string(history.empty() ? firstScanTitle : oneScanTitle);
    if (!history.empty()) {
        result.latestBytes = sharedByteCountFormatter().string(history.front().bytes);
        result.latestDateLine = "Latest scan \u00B7 " + dates.dateAndTime.string(history.front().date);
    }
    return result;
}

// The limit itself counts as narrow: 900 gives 220, and only a greater width gives 270.
double listWidth(double availableWidth) { return availableWidth > 900 ? 270 : 220; }

}  // namespace sorvel::ScanBaseline
