// One card of the Home results grid: symbol and title, size line, description, and a footer with the
// select-all check box or a state text and the card's button.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Toolkit/Box.h"

#include <string_view>

namespace sorvel {

class SorvelCheckBoxToggle;

class HomeCategoryCardView : public Box {
    Q_OBJECT

public:
    HomeCategoryCardView(const HomeCategoryCard& card, const HomeActions& actions, QWidget* parent = nullptr);

    const HomeCategoryCard& card() const { return card_; }
    // How wide a card must be to show a footer text and its link whole at a text size.
    static double widthForFooter(std::string_view text, std::string_view link, double textScale);
    SorvelCheckBoxToggle* checkBox() const { return checkBox_; }

private:
    HomeCategoryCard card_;
    SorvelCheckBoxToggle* checkBox_ = nullptr;
};

}  // namespace sorvel
