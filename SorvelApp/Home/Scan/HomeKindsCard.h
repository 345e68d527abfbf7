// The "Temporary files by kind" card of a result: its header and sentence, the status legend, the column
// header, and one row per kind that opens the kind's page with its breakdown, guidance and actions.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class HomeKindsCard : public Box {
    Q_OBJECT

public:
    HomeKindsCard(const HomePresenter& presenter, const HomeActions& actions, QWidget* parent = nullptr);

    // The content on the Home card surface: padded 22 by 20 on the card colour, corners of 20, no border.
    static Box* card(Box* content);
};

}  // namespace sorvel
