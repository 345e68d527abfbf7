// What the Files card shows while a scan runs: a spinner, the folder being read and the counts so far, and
// "Cancel scan" (also Escape).
#pragma once

#include "SorvelApp/Toolkit/Box.h"
#include "SorvelScanner/Scanning/ScanProgress.h"

#include <functional>
#include <optional>

namespace sorvel {

class Text;

class ExploreScanningCard : public Box {
    Q_OBJECT

public:
    explicit ExploreScanningCard(std::function<void()> cancel, QWidget* parent = nullptr);

    // The folder and counts, hidden until the scan reports.
    void setProgress(const std::optional<ScanProgress>& progress);

private:
    Text* path_;
    Text* counts_;
};

}  // namespace sorvel
