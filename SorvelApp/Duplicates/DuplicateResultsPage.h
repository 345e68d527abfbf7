// The results of a finished search: the header card with its totals, the selection toggle and "Scan again", the
// type-filter chips and the list of groups.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <vector>

namespace sorvel {

class DuplicateChip;
class DuplicateCard;
class DuplicateGroupList;
class DuplicatesScreenController;
class SorvelPillButton;
class Text;

class DuplicateResultsPage : public Box {
    Q_OBJECT

public:
    explicit DuplicateResultsPage(DuplicatesScreenController& controller, QWidget* parent = nullptr);

    // The groups or the filter changed: texts, chips and the list start over.
    void refreshGroups();
    // The selection or the busy state changed: texts, enabled states and the cards' ticks.
    void refreshSelection();
    // The screen's header row scrolls with the results while they show.
    void holdScreenHeader(QWidget* header);
    // The space on either side of the list, the bottom's own. While the list's scroll bar shows it stands in the
    // trailing one, so the held header's mode switch and the cards keep the place they have on the other pages.
    void setSidePadding(int padding);

    Text* title() const { return title_; }
    Text* subtitle() const { return subtitle_; }
    SorvelPillButton* toggleButton() const { return toggle_; }
    SorvelPillButton* scanAgainButton() const { return scanAgain_; }
    const std::vector<DuplicateChip*>& chips() const { return chips_; }
    QWidget* filterRow() const { return filterRow_; }
    DuplicateGroupList* list() const { return list_; }
    Text* emptyText() const { return empty_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeList();

    DuplicatesScreenController& controller_;
    Text* title_ = nullptr;
    Text* subtitle_ = nullptr;
    SorvelPillButton* toggle_ = nullptr;
    SorvelPillButton* scanAgain_ = nullptr;
    QWidget* filterRow_ = nullptr;
    std::vector<DuplicateChip*> chips_;
    DuplicateGroupList* list_ = nullptr;
    Text* empty_ = nullptr;
    Box* leading_ = nullptr;
    int sidePadding_ = 0;
};

}  // namespace sorvel
