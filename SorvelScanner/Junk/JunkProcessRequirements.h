// The executable names that must not run while one selected location is removed.
#pragma once

#include "SorvelScanner/Policy/NormalizedPath.h"
#include "platform/FileURL.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvel::JunkRules {

// The locations under one home folder that have required processes, normalised once so that a scan can ask
// about many selections cheaply.
struct ProcessRequirements {
    std::vector<std::pair<NormalizedPath, std::set<std::string>>> roots;

    explicit ProcessRequirements(const FileURL& home);

    // The processes of every root the selection is, lies inside or contains. Touches no file.
    std::set<std::string> requiredProcesses(const FileURL& selection) const;
    // The same for a selection already in normal form, trimmed of trailing "/".
    std::set<std::string> requiredProcesses(std::string_view normalizedSelection) const;
};

// `ancestor` (a normalised key) is `path` or one of the folders above it, by whole components.
bool coversKey(std::string_view ancestor, std::string_view path);

// The processes of every junk rule, developer location rule and the derived-data folder that the
// selection is, lies inside or contains (paths compared in their normal form).
std::set<std::string> requiredProcesses(const FileURL& selection, const FileURL& home);

}  // namespace sorvel::JunkRules
