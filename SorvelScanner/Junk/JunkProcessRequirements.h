// The executable names that must not run while one selected location is removed.
#pragma once

#include "platform/FileURL.h"

#include <set>
#include <string>

namespace sorvel::JunkRules {

// The processes of every junk rule, developer location rule and the derived-data folder that the
// selection is, lies inside or contains (paths compared in their normal form).
std::set<std::string> requiredProcesses(const FileURL& selection, const FileURL& home);

}  // namespace sorvel::JunkRules
