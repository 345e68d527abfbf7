/*
 * Maps each sort key to its fixed string, picker title and starting direction.
 */
#include "SorvelApp/Explore/Logic/OutlineSortKey.h"

namespace sorvel {

std::string_view OutlineSortKeys::rawValue(OutlineSortKey key) {
    switch (key) {
    case OutlineSortKey::size: return "size";
    case OutlineSortKey::name: return "name";
    case OutlineSortKey::items: return "items";
    case OutlineSortKey::kind: return "kind";
    }
    return "size";
}

std::optional<OutlineSortKey> OutlineSortKeys::fromRawValue(std::string_view value) {
    // Searches through rawValue, so both directions share one spelling. The match is exact: "Size"
    // finds nothing. A key added to the enum must also join allCases to be found here.
    for (OutlineSortKey key : allCases)
        if (rawValue(key) == value) return key;
    return std::nullopt;
}

bool OutlineSortKeys::defaultAscending(OutlineSortKey key) {
    return key == OutlineSortKey::name || key == OutlineSortKey::kind;
}

std::string_view OutlineSortKeys::pickerTitle(OutlineSortKey key) {
    switch (key) {
    case OutlineSortKey::size: return "Size, largest first";
    case OutlineSortKey::name: return "Name";
    case OutlineSortKey::items: return "Number of items";
    case OutlineSortKey::kind: return "Kind";
    }
    return "";
}

}  // namespace sorvel
