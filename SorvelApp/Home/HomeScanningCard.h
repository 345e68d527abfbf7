// What a running Home scan shows: the card with its headline, progress panel and stop button beside the
// mascot, and under it the status cell of every kind of storage.
#pragma once

#include "SorvelApp/Home/HomeControls.h"
#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class HomeScanningCard : public Box {
    Q_OBJECT

public:
    HomeScanningCard(const HomePresenter& presenter, const HomeActions& actions, double now, double width,
                     QWidget* parent = nullptr);
};

}  // namespace sorvel
