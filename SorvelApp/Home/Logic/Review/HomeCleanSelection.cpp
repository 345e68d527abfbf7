/*
 * Collects identifiers by the ready flag alone; quitToClean is not consulted, and a repeated
 * identifier is kept once.
 */
#include "SorvelApp/Home/Logic/Review/HomeCleanSelection.h"

namespace sorvel::HomeCleanSelection {

std::set<std::string> defaultSelection(const std::vector<Item>& items) {
    std::set<std::string> ids;
    for (const auto& item : items) {
        if (item.ready) ids.insert(item.id);
    }
    return ids;
}

}  // namespace sorvel::HomeCleanSelection
