// A place in a scan tree named by paths, so that it survives the tree being replaced by a new one.
#pragma once

#include <optional>
#include <string>

namespace sorvel {

struct ScanFocus {
    // Absolute path of the folder the treemap shows.
    std::string treemap;
    // Absolute path of the selected node, when there was one.
    std::optional<std::string> selection;

    bool operator==(const ScanFocus&) const = default;
};

}  // namespace sorvel
