// The "Temporary files by kind" card of a result: its header and sentence, the status legend, the column
// header, and one row per kind that opens the kind's page with its breakdown, guidance and actions.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Home/Logic/Scan/HomeKinds.h"
#include "SorvelApp/Toolkit/Box.h"

#include <string>
#include <vector>

namespace sorvel {

class HomeKindsCard : public Box {
    Q_OBJECT

public:
    // What the card is made of; an equal key draws the same card.
    struct Key {
        std::string sentence = {};
        std::vector<HomeKindEntry> entries = {};
        bool working = false;

        bool operator==(const Key&) const = default;
    };
    static Key keyOf(const HomePresenter& presenter);

    HomeKindsCard(const HomePresenter& presenter, const HomeActions& actions, QWidget* parent = nullptr);

    // The content on the Home card surface: padded 22 by 20 on the card colour, corners of 20, no border.
    static Box* card(Box* content);
};

}  // namespace sorvel
