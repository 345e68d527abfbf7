// The overview header's capacity block: used and total on one row, a 6-point bar filled to the used share
// (coral when the volume is running low), and what is still available under it; one accessibility element.
#pragma once

#include "SorvelApp/Home/Logic/Overview/OverviewHeader.h"
#include "SorvelApp/Toolkit/View.h"

namespace sorvel {

class SorvelCapacityBar;
class Text;

class OverviewCapacityBlock : public View {
    Q_OBJECT

public:
    explicit OverviewCapacityBlock(QWidget* parent = nullptr);

    void show(const OverviewHeader& header);
    double filledFraction() const { return fraction_; }
    bool isRunningLow() const { return low_; }

private:
    Text* used_ = nullptr;
    Text* total_ = nullptr;
    Text* note_ = nullptr;
    SorvelCapacityBar* bar_ = nullptr;
    double fraction_ = 0;
    bool low_ = false;
};

}  // namespace sorvel
