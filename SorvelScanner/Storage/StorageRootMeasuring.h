// The measuring of one storage root of the deep scan: its walk, the bytes of every object not counted before,
// its coverage, and its findings for inspection.
#pragma once

#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Coverage/ScanCoverage.h"
#include "SorvelScanner/Junk/ConfiguredStorageLocation.h"
#include "SorvelScanner/Junk/JunkCandidate.h"
#include "SorvelScanner/Junk/JunkScanCallbacks.h"
#include "SorvelScanner/Junk/JunkScanContext.h"
#include "SorvelScanner/Junk/ScanPerformance.h"
#include "SorvelScanner/Junk/StorageObjectID.h"
#include "SorvelScanner/Policy/NormalizedPath.h"
#include "SorvelScanner/Scanning/InodeSet.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace sorvel::StorageRootMeasuring {

// What every root of one deep scan is measured with; the scan owns it for the whole call.
struct ScanInputs {
    FileURL home;
    std::vector<std::string> storageExclusions;  // handed to every walk
    std::vector<std::string> exclusions;  // the user's own
    std::vector<NormalizedPath> quickScanPaths;  // what the quick part listed or walked
    std::vector<InstalledApplication> applications;
    std::vector<ScanCoverage> inventoryCoverage;
    std::set<std::string> runningBundleIDs;
    std::vector<FileURL> additionalRoots;
    std::vector<ConfiguredStorageLocation> configuredLocations;
};

// What the roots of one scan add to, one root after another.
struct Tally {
    InodeSet countedObjects;  // an object in here adds no bytes again
    std::int64_t entryCount = 0;  // nodes of every tree walked, the quick part's included
    std::vector<JunkCandidate> candidates;
    std::vector<ScanCoverage> coverage;
    std::vector<ScanPerformance::Location> performance;
    std::int64_t storageBytes = 0;
    std::int64_t measuredRoots = 0;
};

// Measures `root`, whose identity `before` was read just before (a directory or a regular file, not dataless),
// into `tally`. A root that cannot be walked, or is gone or replaced after its walk, becomes one `unavailable`
// entry. Throws only CancellationError, after recording the performance of a tree it walked.
void measure(const FileURL& root, const FileIdentity& before, const ScanInputs& inputs, Tally& tally,
             const JunkScanCallbacks& callbacks, const JunkScanContext& context);

// The user's exclusions and roots are compared in the one normal form: `path` equals `folder` or lies below it.
bool liesInside(std::string_view path, std::string_view folder);

inline constexpr const char* unavailableText =
    "Storage root unavailable, changed or inaccessible. It is not counted as zero.";

}  // namespace sorvel::StorageRootMeasuring
