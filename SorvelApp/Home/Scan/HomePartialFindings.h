// What a stopped scan had found before it stopped: counts, bytes per category, and the categories it finished.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class HomePartialFindings : public Box {
    Q_OBJECT

public:
    explicit HomePartialFindings(const HomePresenter& presenter, QWidget* parent = nullptr);
};

}  // namespace sorvel
