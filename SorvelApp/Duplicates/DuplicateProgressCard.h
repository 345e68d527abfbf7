// The card of a running search: which folder, the three stages with their counts, the bar of contents
// compared, the path being read, and "Cancel".
#pragma once

#include "SorvelApp/Duplicates/DuplicateDecorations.h"

#include <array>

namespace sorvel {

class DuplicateFloat;
class DuplicateRipples;
class DuplicatesScreenController;
class SorvelMascotView;
class SorvelPillButton;
class SorvelProgressBar;
class SorvelStepDot;
class Text;

class DuplicateProgressCard : public DuplicateCard {
    Q_OBJECT

public:
    explicit DuplicateProgressCard(DuplicatesScreenController& controller, QWidget* parent = nullptr);

    void refresh(bool wide, bool active);

    Text* headline() const { return headline_; }
    Text* subline() const { return subline_; }
    // The index is not checked: it must be 0, 1 or 2, in the order of stageRows.
    Text* stageCount(int index) const { return rows_[index].count; }
    SorvelStepDot* stageDot(int index) const { return rows_[index].dot; }
    SorvelProgressBar* bar() const { return bar_; }
    Text* path() const { return path_; }
    SorvelPillButton* cancelButton() const { return cancel_; }
    DuplicateRipples* ripples() const { return ripples_; }

private:
    // The widgets of one stage that refresh updates. The detail text is not kept, since it stays
    // as the constructor set it.
    struct Row {
        QWidget* widget = nullptr;
        SorvelStepDot* dot = nullptr;
        Text* title = nullptr;
        Text* count = nullptr;
    };

    // Held by reference and used by refresh and the cancel button, so the controller must outlive
    // the card.
    DuplicatesScreenController& controller_;
    QWidget* mascotArea_ = nullptr;
    DuplicateRipples* ripples_ = nullptr;
    SorvelMascotView* mascot_ = nullptr;
    Text* headline_ = nullptr;
    Text* subline_ = nullptr;
    SorvelPillButton* cancel_ = nullptr;
    // The position in the array is the stage's position in DuplicatesTexts::stageRows; a fourth
    // stage there needs a larger array here.
    std::array<Row, 3> rows_;
    SorvelProgressBar* bar_ = nullptr;
    Text* path_ = nullptr;
};

}  // namespace sorvel
