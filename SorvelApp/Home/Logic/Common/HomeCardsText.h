// The results page's texts: the selection summary and the category cards, over the presenter's derived values.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomePresenter.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

class HomeCardsText {
public:
    explicit HomeCardsText(const HomePresenter& presenter) : presenter_(presenter), facts_(presenter.facts()) {}

    std::int64_t selectedBytes() const;
    // Junk candidates, leftovers and Mac-wide items the next cleanup takes.
    std::int64_t selectedCount() const;
    std::string selectionCountLine() const;
    // What the selected leftovers and Mac-wide items add, when there are any.
    std::optional<std::string> leftoversNote() const;
    std::optional<std::string> macWideNote() const;
    // While a card's "Select all" could add its note, the note as that tick would make it: the page keeps its room,
    // so the tick moves nothing below it.
    std::optional<std::string> leftoversNoteRoom() const;
    std::optional<std::string> macWideNoteRoom() const;
    std::string limitedCoverageLine() const;
    // The paths of the ready locations a card of that group selects.
    std::set<std::string> readyPaths(HomeCardGroup group) const;
    std::vector<HomeCategoryCard> categoryCards() const;

private:
    const HomePresenter& presenter_;
    const HomeFacts& facts_;
};

}  // namespace sorvel
