// The places a Home scan and the other tools look at, shown before the first scan; each leads to its section.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class HomeScanPlaces : public Box {
    Q_OBJECT

public:
    // One to three columns of places, as the width allows.
    static int columnCount(double width);

    HomeScanPlaces(bool scanning, const HomeActions& actions, double width, QWidget* parent = nullptr);
};

}  // namespace sorvel
