// The sheet that stands between choosing what to move and the move: where the items go, what each is, the space
// this computer gains and the drive keeps, the steps of a move, what happens while the drive is unplugged, and
// the acknowledgement that unlocks the move button. It reads no files and calls only the closures it is given.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationSheetRules.h"
#include "SorvelApp/Toolkit/Box.h"

#include <functional>
#include <vector>

namespace sorvel {

class SorvelCheckBox;
class SorvelPillButton;

class RelocationConfirmSheet : public Box {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> toggle;  // flips the screen's acknowledgement
        std::function<void()> cancel;
        std::function<void()> move;
    };

    RelocationConfirmSheet(const std::vector<RelocationConfirmItem>& items, const RelocationConfirmDrive& drive,
                           bool acknowledged, Actions actions, QWidget* parent = nullptr);
    // Follows the screen's acknowledgement.
    void setAcknowledged(bool acknowledged);
    SorvelPillButton* moveButton() const { return move_; }
    SorvelPillButton* cancelButton() const { return cancel_; }
    QWidget* acknowledgement() const { return acknowledgement_; }

private:
    QWidget* routeHeader(const RelocationConfirmDrive& drive);
    QWidget* itemList(const std::vector<RelocationConfirmItem>& items, double height);
    QWidget* spaceCards(const RelocationConfirmRules::Texts& texts);
    QWidget* steps(const RelocationConfirmRules::Texts& texts);

    Actions actions_;
    Box* acknowledgement_ = nullptr;
    SorvelCheckBox* check_ = nullptr;
    SorvelPillButton* move_ = nullptr;
    SorvelPillButton* cancel_ = nullptr;
};

}  // namespace sorvel
