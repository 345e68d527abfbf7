// One labelled fact of a panel that describes a node ("Size on disk", "Where", ...).
#pragma once

#include <string>

namespace sorvel {

struct FactRow {
    std::string label;
    std::string value;

    bool operator==(const FactRow&) const = default;
};

}  // namespace sorvel
