// The "Next scan" panel of the Home screen: the depth buttons and their description, the note on a result of
// the other depth, the extra folders of a Full scan, and "Scan again" and "Scan one kind". Drawn from its
// model; every press goes to the screen.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Home/Logic/Scan/HomeScopePanelModel.h"
#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class HomeScopePanel : public Box {
    Q_OBJECT

public:
    static constexpr const char* kindMenuButtonName = "home-scan-one-kind";

    HomeScopePanel(const HomeScopePanelModel& model, const HomeActions& actions, QWidget* parent = nullptr);

    // The list of categories the "Scan one kind" popover shows; each entry scans its kind alone.
    static QWidget* kindMenu(const std::function<void(JunkCategory kind)>& choose);
};

}  // namespace sorvel
