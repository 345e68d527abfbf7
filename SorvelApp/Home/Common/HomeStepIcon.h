// The round status icon of a scan step: a green check when checked, a turning violet arc while checking, an
// empty circle otherwise. The arc stands still while motion is paused or the scan is stopping.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeScanProgress.h"
#include "SorvelApp/Toolkit/View.h"

class QTimer;

namespace sorvel {

class HomeStepIcon : public View {
    Q_OBJECT

public:
    HomeStepIcon(HomeScanStepState state, bool still, QWidget* parent = nullptr);

    HomeScanStepState state() const { return state_; }
    bool isTurning() const;
    // The same icon for another step state, changed in place.
    void setState(HomeScanStepState state, bool still);
    // Drawn at this opacity, the check included.
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HomeScanStepState state_;
    bool still_;
    double opacity_ = 1.0;
    QTimer* timer_ = nullptr;
    QWidget* check_ = nullptr;
};

}  // namespace sorvel
