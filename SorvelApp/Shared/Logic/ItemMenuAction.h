// The five actions of the "Item" menu, posted with "Sorvel.menuAction" for the Files screen.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

// trash is "Delete Permanently…", which deletes for good.
enum class ItemMenuAction { reveal, open, getInfo, copyPath, trash };

namespace ItemMenuActions {

inline constexpr std::array<ItemMenuAction, 5> allCases{ItemMenuAction::reveal, ItemMenuAction::open,
                                                        ItemMenuAction::getInfo, ItemMenuAction::copyPath,
                                                        ItemMenuAction::trash};

// "reveal", "open", "getInfo", "copyPath", "trash".
std::string_view rawValue(ItemMenuAction action);
// Exactly one of the five values, letter case significant; none for anything else.
std::optional<ItemMenuAction> fromRawValue(std::string_view value);

}  // namespace ItemMenuActions

}  // namespace sorvel
