// The "Scan history" screen: what changed between the latest folder scan and an earlier one, and what the
// cleanups did. It reads the scan session and never changes the history.
#pragma once

#include "SorvelApp/Shared/SectionScreen.h"
#include "SorvelApp/History/Logic/ExploreJump.h"
#include "model/ScanSummary.h"
#include "platform/Uuid.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class CleanupEngine;
class CleanupLogCard;
class NotificationCenter;
class ScanComparisonsTab;
class ScanNavigation;
class ScanSession;
class SegmentedPicker;
class SorvelPageHeader;
class SorvelTelemetry;

class HistoryView : public SectionScreen {
    Q_OBJECT

public:
    static constexpr std::string_view comparisonsTab = "Scan comparisons";
    static constexpr std::string_view cleanupLogTab = "Cleanup log";
    static constexpr std::string_view title = "Scan history";
    static constexpr std::string_view subtitle =
        "What changed between scans, and everything Sorvel has cleaned for you.";

    // What the frame builds the screen with; every reference must outlive it.
    struct Services {
        // The scan history, the tree the comparisons drill into, and where Explore shows it.
        ScanSession& session;
        ScanNavigation& navigation;
        // The cleanup log.
        CleanupEngine& cleanup;
        SorvelTelemetry& telemetry;
        NotificationCenter& notifications;
    };

    explicit HistoryView(Services services, QWidget* parent = nullptr);
    ~HistoryView() override;

    const std::optional<Uuid>& selected() const { return selected_; }
    const std::string& tab() const { return tab_; }
    void setTab(std::string tab);

    std::optional<ScanSummary> latestSummary() const;
    std::vector<ScanSummary> baselineCandidates() const;
    std::optional<ScanSummary> effectiveBaseline() const;
    // Picks the baseline and reports whether it compares with the latest scan.
    void selectBaseline(const ScanSummary& summary);

    static std::vector<std::string> changedFolderNames(const ScanSummary& latest, const ScanSummary& baseline);
    std::optional<NodeID> drillInTarget(std::string_view folderName, const ScanSummary& latest) const;
    // Shows the node in the Explore screen; nothing without a target.
    void openInExplore(std::optional<NodeID> target);

    // What the session holds now, as the drill-in rule reads it.
    LoadedScan loadedScan() const;

    SorvelPageHeader* header() const { return header_; }
    SegmentedPicker* picker() const { return picker_; }
    ScanComparisonsTab* comparisons() const { return comparisons_; }
    CleanupLogCard* cleanupLog() const { return cleanupLog_; }
    // The widget of the tab shown now.
    QWidget* shownTab() const;

private:
    void refresh();

    Services services_;
    std::optional<Uuid> selected_;
    std::string tab_{comparisonsTab};
    SorvelPageHeader* header_ = nullptr;
    SegmentedPicker* picker_ = nullptr;
    ScanComparisonsTab* comparisons_ = nullptr;
    CleanupLogCard* cleanupLog_ = nullptr;
    QWidget* cleanupScroll_ = nullptr;
};

}  // namespace sorvel
