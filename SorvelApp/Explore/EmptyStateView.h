// What the Explore screen shows before any folder was scanned: an invitation to scan the Home folder
// (also on Return) or to choose a folder.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <functional>

namespace sorvel {

class SorvelButton;

class EmptyStateView : public Box {
    Q_OBJECT

public:
    EmptyStateView(std::function<void()> onHome, std::function<void()> onChoose, QWidget* parent = nullptr);

    SorvelButton* homeButton() const { return home_; }
    SorvelButton* chooseButton() const { return choose_; }

private:
    SorvelButton* home_;
    SorvelButton* choose_;
};

}  // namespace sorvel
