// The Home results page: what the next cleanup would delete beside the mascot, its warnings and action bar,
// the link to what was checked, and the grid of category cards.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Toolkit/Box.h"

#include <vector>

namespace sorvel {

class HomeCategoryCardView;

class HomeResultsPage : public Box {
    Q_OBJECT

public:
    static constexpr double minimumCardWidth = 245;
    static constexpr double cardSpacing = 14;

    HomeResultsPage(const HomePresenter& presenter, const HomeActions& actions, double width,
                    QWidget* parent = nullptr);

    const std::vector<HomeCategoryCardView*>& cards() const { return cards_; }
    // As many columns of at least the minimum card width as the width allows.
    static int columnCount(double width);

private:
    std::vector<HomeCategoryCardView*> cards_;
};

}  // namespace sorvel
