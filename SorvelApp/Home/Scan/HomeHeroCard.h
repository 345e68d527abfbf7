// The Home hero: the result card (what the last scan did, the action bar, the progress and notes of the current
// state) with the mascot beside it when the screen is wide enough.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class HomeHeroCard : public Box {
    Q_OBJECT

public:
    // Narrower than this, the hero leaves the mascot out.
    static constexpr double wideWidth = 640;

    HomeHeroCard(const HomePresenter& presenter, const HomeActions& actions, bool wide, double now,
                 QWidget* parent = nullptr);

    bool showsMascot() const { return showsMascot_; }

private:
    bool showsMascot_ = false;
};

}  // namespace sorvel
