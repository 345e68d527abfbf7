// The places a Home scan looks for by their macOS names that do not exist on this system at all (`/Applications`,
// `/Library/…`, `~/Library/Containers` on a home that never had one): absent by nature, not a gap in what the
// scan could read, so they leave the result's coverage and its notes. A place that exists and could not be read,
// or one the user chose, keeps its entry.
#pragma once

#include "SorvelScanner/Junk/JunkScanResult.h"
#include "platform/FileURL.h"

#include <memory>
#include <vector>

namespace sorvel::HomeAbsentPlaces {

// Runs on the scan's worker: it looks at the file system (without following links).
void leaveOut(JunkScanResult& result, const std::vector<FileURL>& chosenRoots);
// The same for the finished categories a running scan's previews share, which a stopped scan keeps: `result` itself
// when nothing leaves it, else a copy.
std::shared_ptr<const JunkScanResult> leftOut(std::shared_ptr<const JunkScanResult> result,
                                              const std::vector<FileURL>& chosenRoots);

}  // namespace sorvel::HomeAbsentPlaces
