// The whole result of one junk scan: candidates, coverage, skipped protected places, timing, categories.
#pragma once

#include "ConfiguredStorageLocation.h"
#include "JunkCandidate.h"
#include "JunkCategory.h"
#include "JunkScanMode.h"
#include "ScanPerformance.h"
#include "StorageObjectID.h"
#include "SorvelScanner/Coverage/ScanCoverage.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataKind.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataSkip.h"
#include "SorvelScanner/Scanning/InodeSet.h"
#include "platform/FileURL.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

class ProtectedDataGate;

struct JunkScanResult {
    std::vector<JunkCandidate> candidates;  // largest bytes first
    std::vector<std::string> issues;
    std::int64_t scannedLocations = 0;
    std::chrono::system_clock::time_point date;
    std::vector<ScanCoverage> coverage = {};
    JunkScanMode mode = JunkScanMode::quick;
    // Every storage object once; absent in a recheck of a location that no longer exists.
    std::optional<std::int64_t> measuredBytes = std::nullopt;
    std::vector<ConfiguredStorageLocation> configuredLocations = {};
    std::vector<FileURL> discoveredRoots = {};
    std::vector<ProtectedDataKind> permissionSkipped = {};
    std::vector<ProtectedDataSkip> protectedSkips = {};
    InodeSet countedObjects = {};  // for the scanning library only
    ScanPerformance performance = {};
    std::set<JunkCategory> scannedCategories{JunkCategories::allCases.begin(), JunkCategories::allCases.end()};
    std::set<JunkCategory> requestedCategories{JunkCategories::allCases.begin(), JunkCategories::allCases.end()};
    bool unfinished = false;  // the deep storage scan did not finish
};

// Takes in what `gate` recorded: its skips (replacing the result's), the kinds skipped for want of
// permission, and each of its coverage entries the result does not hold yet, with an issue "path — detail".
void absorbProtectedDataGate(JunkScanResult& result, const ProtectedDataGate& gate);

}  // namespace sorvel
