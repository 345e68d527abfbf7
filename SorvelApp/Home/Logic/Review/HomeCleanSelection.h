// What a new scan result starts with selected for cleanup: every ready location, none that waits for an app.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace sorvel::HomeCleanSelection {

struct Item {
    std::string id;
    bool ready = false;
    bool quitToClean = false;

    bool operator==(const Item&) const = default;
};

std::set<std::string> defaultSelection(const std::vector<Item>& items);

}  // namespace sorvel::HomeCleanSelection
