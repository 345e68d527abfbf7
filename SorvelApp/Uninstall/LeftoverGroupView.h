// One removed app's block in the leftovers list: a header with a box for all of its ready leftovers, a tile, the
// identifier, its count and size and a chevron, then, while expanded, one row per leftover with its box, location,
// path, note, size and a button that shows it in the file manager. Built from its presentation; every change goes
// back through the actions.
#pragma once

#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Uninstall/Logic/LeftoversPresentation.h"

#include <functional>
#include <string>
#include <vector>

namespace sorvel {

class PlainButton;
class SorvelCheckBoxToggle;

class LeftoverGroupView : public Box {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(bool tick)> tickGroup;
        std::function<void()> toggleExpanded;
        std::function<void(const std::string& path, bool tick)> tickItem;
        std::function<void(const std::string& path)> reveal;
    };

    LeftoverGroupView(const LeftoverGroupPresentation& group, bool expanded, Actions actions,
                      QWidget* parent = nullptr);

    SorvelCheckBoxToggle* groupBox() const { return groupBox_; }
    PlainButton* chevron() const { return chevron_; }
    // The rows' boxes and reveal buttons, in row order; empty while collapsed.
    const std::vector<SorvelCheckBoxToggle*>& itemBoxes() const { return itemBoxes_; }
    const std::vector<PlainButton*>& revealButtons() const { return revealButtons_; }

private:
    QWidget* row(const LeftoverRowPresentation& item);

    Actions actions_;
    SorvelCheckBoxToggle* groupBox_ = nullptr;
    PlainButton* chevron_ = nullptr;
    std::vector<SorvelCheckBoxToggle*> itemBoxes_;
    std::vector<PlainButton*> revealButtons_;
};

}  // namespace sorvel
