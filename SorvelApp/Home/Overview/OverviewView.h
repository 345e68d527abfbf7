// The Home section's screen: the header "Your Mac at a glance" with how full the volume is, above the Home scan
// screen, to which it hands the large-file and duplicate summaries of the last folder scan. It asks the storage
// store to read the volume again whenever a scan, a cleanup or a return to the screen may have changed it.
// The large-file summary is OverviewLargeFileSearch's.
#pragma once

#include "SorvelApp/Home/HomeJunkScanView.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace sorvel {

class DuplicatesController;
class OverviewCapacityBlock;
class OverviewLargeFileSearch;
class ScanNavigation;
class ScanSession;
class SorvelStorageStatusStore;
class Text;

class OverviewView : public SectionScreen {
    Q_OBJECT

public:
    struct Services {
        HomeJunkScanView::Services home;
        ScanSession& session;
        ScanNavigation& navigation;
        DuplicatesController& duplicates;
        SorvelStorageStatusStore& capacity;
        // The large-file search over the session's tree, kept as long as the screen.
        std::unique_ptr<OverviewLargeFileSearch> largeFiles;
    };

    explicit OverviewView(Services services, QWidget* parent = nullptr);
    ~OverviewView() override;

    HomeJunkScanView* home() const { return home_; }
    QWidget* header() const { return header_; }
    bool isReviewing() const { return reviewing_; }
    const std::optional<HomeToolSummary>& largeFiles() const { return largeFiles_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshCapacity();
    void renderHeader();
    void updateHeaderVisibility();
    void updateSummaries();

    Services services_;
    HomeJunkScanView* home_ = nullptr;
    QWidget* header_ = nullptr;
    Text* subtitle_ = nullptr;
    OverviewCapacityBlock* capacity_ = nullptr;
    bool reviewing_ = false;
    std::optional<HomeToolSummary> largeFiles_;
    std::optional<std::string> capacityKey_;
};

}  // namespace sorvel
