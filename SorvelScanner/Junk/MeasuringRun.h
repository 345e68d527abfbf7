// The state of one junk measuring run, shared by its single-file and folder measuring.
#pragma once

#include "FilesAhead.h"
#include "FolderCandidates.h"
#include "JunkMeasuring.h"
#include "JunkProcessRequirements.h"
#include "MeasuringPublisher.h"
#include "StorageObjectID.h"
#include "VolumeIDs.h"
#include "WalksAhead.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Scanning/InodeSet.h"
#include "model/ParentFolderCache.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sorvel::JunkMeasuring {

inline constexpr const char* notReadText = "This location could not be read. Check access and scan again.";
inline constexpr const char* hardLinkText = "Hard-linked files are inspection-only; their space is shared.";

struct MeasuringRun {
    const JunkMeasuringRequest& request;
    const JunkScanCallbacks& callbacks;
    const JunkScanContext& context;

    std::vector<JunkCandidate> candidates;
    std::vector<ScanCoverage> coverage;
    std::vector<std::string> issues;
    InodeSet countedObjects;
    std::int64_t measuredBytes = 0;
    std::int64_t scannedLocations = 0;
    std::int64_t filesChecked = 0;
    ScanPerformance performance;
    double startTime = 0;
    PublishState publish;
    FilePolicy policy;  // set up for the location being measured (prepared), not copied for each
    JunkRules::ProcessRequirements processRequirements;
    NormalizedPath uvCache;  // the one cache whose hard-linked files stay blocked
    ParentFolderCache folders;  // of the run's identity reads
    VolumeIDs volumes{&folders};
    std::optional<WalksAhead> walks;  // of the ordered targets, once they are known
    std::optional<FilesAhead> files;  // of the same targets, when they are measured side by side

    RunInputs inputs() const { return {request, processRequirements, uvCache}; }

    MeasuringRun(const JunkMeasuringRequest& request, const JunkScanCallbacks& callbacks,
                 const JunkScanContext& context);

    // The identity read again, or nothing when it can no longer be read.
    std::optional<FileIdentity> readAgain(const FileURL& url) {
        try {
            return folders.read(url);
        } catch (const IdentityError&) {
            return std::nullopt;
        }
    }

    // Adds the object; true when it was not counted before.
    bool count(std::uint64_t device, std::uint64_t inode) { return countedObjects.insert({device, inode}); }
};

// One location while it is measured.
struct LocationMeasure {
    const JunkScanTarget& target;
    std::size_t index;  // in the run's order
    double start = 0;
    std::int64_t entries = 0;
    double enumerationSeconds = 0;
    FileIdentity identity;  // read at the start
    const StatxRecord* status = nullptr;  // that read's status, when it gave one (the run's walks keep it)
    std::optional<std::string> volumeID;
    FilePolicy& policy;  // the run's, set up for this location
    LocationFacts facts;
    // The uv cache keeps its hard-linked files blocked: all of the location when it lies inside that cache,
    // the part below the cache when it holds it.
    bool insideUV = false;
    bool holdsUV = false;
};

// Measures a folder location into the run.
void measureFolder(MeasuringRun& run, LocationMeasure& location);

}  // namespace sorvel::JunkMeasuring
