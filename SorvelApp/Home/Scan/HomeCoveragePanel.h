// The "What Sorvel checked" panel of the Home screen: the count of places checked with the link to the list,
// whether every place was read, the Full Disk Access prompt, what a cleanup never touches and the report row.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Home/Logic/Scan/HomeCoveragePanelModel.h"
#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class HomeCoveragePanel : public Box {
    Q_OBJECT

public:
    HomeCoveragePanel(const HomeCoveragePanelModel& model, const HomeActions& actions, QWidget* parent = nullptr);
};

}  // namespace sorvel
