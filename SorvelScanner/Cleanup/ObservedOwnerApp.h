// A running application as the cleanup checks see it: its name and every bundle identifier it answers to.
#pragma once

#include "platform/FileURL.h"

#include <map>
#include <optional>
#include <set>
#include <string>

namespace sorvel {

struct ObservedOwnerApp {
    std::string name;  // "the running app" when it reports none
    std::set<std::string> identifiers;
    std::optional<FileURL> bundleURL;

    // Identifiers already read in this run, keyed by "pid|bundle path|reported identifier".
    using IdentifierCache = std::map<std::string, std::set<std::string>>;

    bool operator==(const ObservedOwnerApp&) const = default;
};

}  // namespace sorvel
