// One well-known place in a home folder that holds regenerable or disposable data.
#pragma once

#include "JunkCategory.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace sorvel {

struct JunkRule {
    static constexpr int64_t revision = 1;

    bool quickCleanupAllowed = false;
    bool uninstallAssociationAllowed = false;
    std::string path;  // below the home folder, no leading "/"; unique in the table
    JunkCategory category = JunkCategory::user;
    std::string owner;
    std::optional<std::string> bundleID;
    std::set<std::string> processes;  // must not run while the place is removed
    std::string effect;
    std::optional<std::string> guidance;

    const std::string& id() const { return path; }

    bool operator==(const JunkRule&) const = default;
};

}  // namespace sorvel
