// One project folder the project walk found, with the ecosystems of its build output.
#pragma once

#include "SorvelScanner/DeveloperCatalog/DeveloperEcosystem.h"
#include "platform/FileURL.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct DeveloperProject {
    FileURL url;
    std::string name;  // the last path component of url
    std::vector<DeveloperEcosystem> ecosystems = {};  // distinct, in declaration order
    // The newest visible file the walk saw; absent when it saw none.
    std::optional<std::chrono::system_clock::time_point> lastChanged = std::nullopt;

    const std::string& id() const { return url.path; }

    bool operator==(const DeveloperProject&) const = default;
};

}  // namespace sorvel
