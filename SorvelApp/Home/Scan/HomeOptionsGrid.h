// Below the main card: the "Scan options" disclosure with its panel, and the coverage panel, side by side where two
// columns of 380 fit.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Home/Logic/Scan/HomeCoveragePanelModel.h"
#include "SorvelApp/Home/Logic/Scan/HomeScopePanelModel.h"

#include <optional>

class QWidget;

namespace sorvel {

struct HomeOptionsGrid {
    // What the grid is made of; an equal key draws the same grid.
    struct Key {
        bool scope = false, scopeOpen = false;
        std::optional<HomeScopePanelModel> scopePanel = {};
        std::optional<HomeCoveragePanelModel> coverage = {};
        bool sideBySide = false;

        bool operator==(const Key&) const = default;
    };
    static Key keyOf(const HomePresenter& presenter, double width);

    // None when neither shows.
    static QWidget* make(const HomePresenter& presenter, const HomeActions& actions, double width);
};

}  // namespace sorvel
