// The inventory's roots that do not exist on this system at all (`/Applications`, `/System/Applications`, a home
// without `Applications`): absent by nature, not a place the walk could not read, so they leave the coverage and
// with it the partial notice. A root that is there and could not be read keeps its entry.
#pragma once

#include "SorvelScanner/Applications/ApplicationInventoryResult.h"
#include "platform/FileURL.h"

#include <vector>

namespace sorvel::InventoryAbsentRoots {

// Runs on the inventory's worker: it looks at the file system (without following links).
void leaveOut(ApplicationInventoryResult& result, const std::vector<FileURL>& roots);

}  // namespace sorvel::InventoryAbsentRoots
