// What a stopped scan had found before it stopped: counts, bytes per category, and the categories it finished,
// each a closed disclosure with its locations, and what was checked.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Home/Logic/Common/HomeHeroText.h"
#include "SorvelApp/Toolkit/Box.h"

#include <string>
#include <utility>
#include <vector>

namespace sorvel {

class HomePartialFindings : public Box {
    Q_OBJECT

public:
    // What the panel is made of; an equal key draws the same panel.
    struct Key {
        std::string counts = {};
        std::vector<std::pair<std::string, std::string>> rows = {};
        std::vector<std::pair<JunkCategory, std::vector<HomeHeroText::FoundLocation>>> findings = {};
        std::vector<std::string> places = {};

        bool operator==(const Key&) const = default;
    };
    static Key keyOf(const HomePresenter& presenter);

    explicit HomePartialFindings(const HomePresenter& presenter, QWidget* parent = nullptr);

private:
    void finish();
};

}  // namespace sorvel
