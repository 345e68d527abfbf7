// Below the main card: the "Scan options" disclosure with its panel, and the coverage panel, side by side where two
// columns of 380 fit.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"

class QWidget;

namespace sorvel {

struct HomeOptionsGrid {
    // None when neither shows.
    static QWidget* make(const HomePresenter& presenter, const HomeActions& actions, double width);
};

}  // namespace sorvel
