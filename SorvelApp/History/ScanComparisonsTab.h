// The "Scan comparisons" tab: the list of earlier scans to compare with on the left, the comparison of the
// latest scan with its baseline (or the fewer-than-two-scans state) on the right.
#pragma once

#include "SorvelApp/History/Logic/ExploreJump.h"
#include "SorvelApp/Toolkit/PressableButton.h"
#include "SorvelApp/Toolkit/View.h"
#include "model/ScanSummary.h"

#include <functional>
#include <optional>
#include <vector>

namespace sorvel {

class Box;
class Text;

// One earlier scan in the list: pressing it picks that scan as the baseline.
class ScanRowButton : public PressableButton {
    Q_OBJECT

public:
    ScanRowButton(ScanSummary summary, bool marked, QWidget* content, QWidget* parent = nullptr);
    const ScanSummary& summary() const { return summary_; }
    bool isMarked() const { return marked_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ScanSummary summary_;
    bool marked_;
};

// A changed folder's name: opens it in the Explore screen when the loaded tree still holds it.
class FolderDrillButton : public PressableButton {
    Q_OBJECT

public:
    FolderDrillButton(const QString& name, std::optional<NodeID> target, QWidget* parent = nullptr);
    const std::optional<NodeID>& target() const { return target_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<NodeID> target_;
};

class ScanComparisonsTab : public View {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const ScanSummary&)> selectBaseline;
        std::function<void(std::optional<NodeID>)> openInExplore;
    };

    explicit ScanComparisonsTab(Actions actions, QWidget* parent = nullptr);

    // Builds both columns again from the history (newest first), the user's pick and the loaded scan.
    void display(const std::vector<ScanSummary>& history, const std::optional<Uuid>& selected, const LoadedScan& scan);

    QWidget* list() const { return list_; }
    QWidget* pane() const { return paneContent_; }
    std::vector<ScanRowButton*> rowButtons() const;
    std::vector<FolderDrillButton*> folderButtons() const;
    // The texts each column shows, top to bottom.
    QStringList listTexts() const;
    QStringList paneTexts() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeList(const std::vector<ScanSummary>& history, const std::optional<Uuid>& selected);
    QWidget* makePane(const std::vector<ScanSummary>& history, const std::optional<Uuid>& selected,
                      const LoadedScan& scan);

    Actions actions_;
    QWidget* list_ = nullptr;
    Box* listColumn_ = nullptr;
    QWidget* listContent_ = nullptr;
    Box* paneColumn_ = nullptr;
    QWidget* paneContent_ = nullptr;
};

}  // namespace sorvel
