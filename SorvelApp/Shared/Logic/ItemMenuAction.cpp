/*
 * Turns the Item menu's actions into text and back, with the switch in rawValue as the one table
 * for both directions.
 */
#include "SorvelApp/Shared/Logic/ItemMenuAction.h"

namespace sorvel::ItemMenuActions {

std::string_view rawValue(ItemMenuAction action) {
    switch (action) {
    case ItemMenuAction::reveal: return "reveal";
    case ItemMenuAction::open: return "open";
    case ItemMenuAction::getInfo: return "getInfo";
    case ItemMenuAction::copyPath: return "copyPath";
    case ItemMenuAction::trash: return "trash";
    }
    // Reached only by a value outside the enumeration.
    return "reveal";
}

std::optional<ItemMenuAction> fromRawValue(std::string_view value) {
    for (ItemMenuAction action : allCases) {
        if (rawValue(action) == value) return action;
    }
    return std::nullopt;
}

}  // namespace sorvel::ItemMenuActions
