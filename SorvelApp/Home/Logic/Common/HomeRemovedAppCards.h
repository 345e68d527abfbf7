// The two cards of what lies outside the Home scan's locations: leftovers of removed apps in the user's Library,
// and the Mac-wide junk under the system library that only the administrator helper removes.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomePresenter.h"

namespace sorvel {

class HomeRemovedAppCards {
public:
    explicit HomeRemovedAppCards(const HomePresenter& presenter) : presenter_(presenter), facts_(presenter.facts()) {}

    // The cards of the leftovers of removed apps and of the Mac-wide junk, from their facts.
    HomeCategoryCard leftoversCard() const;
    HomeCategoryCard macWideCard() const;

private:
    const HomePresenter& presenter_;
    const HomeFacts& facts_;
};

}  // namespace sorvel
