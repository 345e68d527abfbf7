// Finding the application bundles under a list of folders.
#pragma once

#include "InstalledApplication.h"
#include "platform/FileURL.h"

#include <string>
#include <vector>

namespace sorvel::ApplicationInventory {

// Every ".app" bundle at or directly inside the roots (not inside other bundles), in root order and then by
// name; excluded paths are skipped. Throws IdentityError when a root cannot be read.
std::vector<InstalledApplication> scan(const std::vector<FileURL>& roots, const std::vector<std::string>& exclusions);

}  // namespace sorvel::ApplicationInventory
