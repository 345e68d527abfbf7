// The card a running Home scan shows: what it is doing, its stage and elapsed time, and the button that stops it.
#pragma once

#include "SorvelApp/Home/HomeControls.h"
#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class HomeScanningCard : public Box {
    Q_OBJECT

public:
    HomeScanningCard(const HomePresenter& presenter, const HomeActions& actions, double now, QWidget* parent = nullptr);
};

}  // namespace sorvel
