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
    // The height that shows the whole invitation at `width`, its room around and between the parts at their least.
    int leastHeight(int width) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitRoom();

    Box* content_;
    // The share of its padding and spacing the invitation has now: all of it unless its area is short.
    double roomShare_ = 1.0;
    SorvelButton* home_;
    SorvelButton* choose_;
};

}  // namespace sorvel
