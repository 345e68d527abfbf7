/*
 * Removes from an inventory result the unavailable entries that belong to roots missing from the
 * file system.
 */
#include "SorvelApp/Applications/Logic/InventoryAbsentRoots.h"

#include "SorvelScanner/Applications/SystemJunk.h"
#include "platform/PathComponents.h"

#include <algorithm>
#include <set>
#include <string>

namespace sorvel::InventoryAbsentRoots {

void leaveOut(ApplicationInventoryResult& result, const std::vector<FileURL>& roots) {
    std::set<std::string> absent;
    for (const FileURL& root : roots)
        if (!SystemJunk::exists(root.path)) absent.emplace(PathComponents::trimmed(root.path));
    // Both sides are trimmed the same way before comparing. An entry in another state stays, even
    // under an absent root.
    std::erase_if(result.coverage, [&](const ScanCoverage& entry) {
        return entry.state == CoverageState::unavailable &&
               absent.count(std::string(PathComponents::trimmed(entry.url.path))) != 0;
    });
}

}  // namespace sorvel::InventoryAbsentRoots
