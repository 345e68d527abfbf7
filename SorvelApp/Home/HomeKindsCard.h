// The "Temporary files by kind" card of a result: its header and the sentence of what is ready now and after
// quitting apps. The kinds list itself plugs in below the header.
#pragma once

#include "SorvelApp/Home/HomeControls.h"
#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class HomeKindsCard : public Box {
    Q_OBJECT

public:
    explicit HomeKindsCard(const HomePresenter& presenter, QWidget* parent = nullptr);
};

}  // namespace sorvel
