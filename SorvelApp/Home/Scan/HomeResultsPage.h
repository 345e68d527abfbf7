// The Home results page: what the next cleanup would delete beside the mascot, its warnings and action bar,
// the link to what was checked, and the grid of category cards.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Home/Logic/Scan/HomeOpenAppCaches.h"
#include "SorvelApp/Toolkit/Box.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include <vector>

namespace sorvel {

class HomeCategoryCardView;

class HomeResultsPage : public Box {
    Q_OBJECT

public:
    static constexpr double minimumCardWidth = 245;
    static constexpr double cardSpacing = 14;

    // What the page is made of, worked out once and drawn from; an equal key draws the same page.
    struct Key {
        std::int64_t selectedBytes = 0;
        std::vector<std::pair<std::string, std::string>> stats = {};
        std::optional<std::string> alsoFound = {};
        std::string selectionCount = {};
        std::optional<HomeOpenAppCaches> openApps = {};
        std::optional<std::string> background = {};
        bool backgroundOpen = false;
        std::optional<std::string> leftoversNote = {}, macWideNote = {};
        // Kept as empty room where a note is not shown but a card's tick would show it.
        std::optional<std::string> leftoversNoteRoom = {}, macWideNoteRoom = {};
        std::vector<HomeButton> actionBar = {};
        bool needsRescan = false;
        std::string limitedCoverage = {};
        std::vector<HomeCategoryCard> cards = {};
        int columns = 0;
        SorvelMascotPose pose = {};
        bool mascotActive = false, isActive = false;

        bool operator==(const Key&) const = default;
    };
    static Key keyOf(const HomePresenter& presenter, double width, double textScale);

    // When the mascot comes: with the page, or in the next turn of the event loop, so that the turn that shows a
    // new result does not also load its movie.
    enum class Mascot { now, nextTurn };
    // When the category cards come: with the page, or a row at each `addCards()`, so that no turn of a large
    // result's arrival builds and lays out the whole page.
    enum class Cards { now, later };
    HomeResultsPage(const Key& key, const HomeActions& actions, Mascot mascot = Mascot::now, Cards cards = Cards::now,
                    QWidget* parent = nullptr);

    // Builds the next row of the cards of the page's own key.
    void addCards();
    bool waitsForCards() const { return waitingCards_.has_value(); }
    const std::vector<HomeCategoryCardView*>& cards() const { return cards_; }
    // The narrowest a card column may be at a text size: the minimum card width, or what the fixed footers of the
    // tool cards need to show whole, whichever is wider.
    static double minimumColumnWidth(double textScale);
    // As many columns of at least that width as the width allows.
    static int columnCount(double width, double textScale = 1.0);

private:
    HomeActions actions_;
    class QGridLayout* grid_ = nullptr;
    int columns_ = 1;
    std::optional<std::vector<HomeCategoryCard>> waitingCards_;  // all of them, while some are not built yet
    std::vector<HomeCategoryCardView*> cards_;
};

}  // namespace sorvel
