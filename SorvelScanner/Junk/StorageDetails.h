// What the deep scan records about one storage finding that its owning tool manages.
#pragma once

#include "StorageAssetKind.h"
#include "StorageHandoff.h"
#include "StorageRecurrence.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

// A candidate that carries details is a storage finding to be managed in its tool, never a cleanup candidate.
struct StorageDetails {
    std::string ruleID;
    std::int64_t ruleRevision = 0;  // with ruleID: the rule version sizes are compared under between scans
    StorageAssetKind kind = StorageAssetKind::unknown;
    std::set<std::string> ownerBundleIDs;
    std::vector<std::string> installedVersions;  // the owning apps' names and versions, sorted
    StorageRecurrence recurrence = StorageRecurrence::unknown;
    std::optional<StorageHandoff> handoff;
    std::int64_t logicalBytes = 0;  // beside the candidate's allocated bytes
    bool partial = false;  // not measured completely: the size is a lower bound
    std::string scope;  // the storage root whose measurement found it
};

}  // namespace sorvel
