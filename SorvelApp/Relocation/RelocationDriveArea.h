// The drive card's content: which drive moves go to, how full it is and what it takes, or what to connect; its
// menu picks another listed drive or lists the drives again. Updated in place.
#pragma once

#include "SorvelScanner/RelocationEngine/RelocationDrive.h"
#include "SorvelApp/Toolkit/Box.h"

#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace sorvel {

class SorvelButton;
class SorvelCapacityBar;
class SorvelPill;
class Text;

class RelocationDriveArea : public Box {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const RelocationDrive&)> select;
        std::function<void()> recheck;
    };

    explicit RelocationDriveArea(Actions actions, QWidget* parent = nullptr);
    void update(const std::vector<RelocationDrive>& drives, const std::optional<RelocationDrive>& selected);
    // The menu as it stands, for tests: each row's text and whether it can be chosen.
    QMenu* menu() const { return menu_; }
    SorvelButton* menuButton() const { return menuButton_; }

private:
    Actions actions_;
    Box* summary_ = nullptr;
    Text* name_ = nullptr;
    SorvelPill* pill_ = nullptr;
    SorvelCapacityBar* bar_ = nullptr;
    Text* space_ = nullptr;
    Box* noDrive_ = nullptr;
    Text* noDriveLine_ = nullptr;
    SorvelButton* menuButton_ = nullptr;
    QMenu* menu_ = nullptr;
};

}  // namespace sorvel
