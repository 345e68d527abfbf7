// One measured junk location, with everything the cleanup engine and the screens need to decide on it.
#pragma once

#include "JunkCategory.h"
#include "JunkScanTarget.h"
#include "StorageDetails.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedItem.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace sorvel {

struct JunkCandidate {
    FileURL url;
    FileIdentity identity;  // read without following links when measured; cleanup expects it unchanged
    std::int64_t bytes = 0;  // allocated; 0 for objects another location of the result already counted
    JunkCategory category = JunkCategory::user;
    std::string owner;
    std::optional<std::string> ownerBundleID;
    std::string evidence;
    bool canReview = false;
    std::optional<std::string> blockReason = std::nullopt;
    std::optional<StorageDetails> details = std::nullopt;  // deep-scan storage findings only
    std::set<std::string> runningOwnerBundleIDs = {};
    std::set<std::string> appsToQuit = {};
    std::set<std::string> toolsToClose = {};
    std::set<std::string> ownerBundleIDs = {};
    bool cacheCleanup = false;
    bool developerLocation = false;
    bool recognizedJunk = false;
    bool scanPartial = false;
    std::optional<std::int64_t> logicalBytes = std::nullopt;
    std::optional<ReviewedItem> reviewedItem = std::nullopt;  // cleanup deletes exactly this
    std::optional<JunkScanTarget> recheckTarget = std::nullopt;
    std::optional<std::string> scanVolumeID = std::nullopt;
    std::int64_t sharedBytes = 0;  // held by multiply linked files; not freed while another link remains

    const std::string& id() const { return url.path; }

    // Cleanable now or after quitting apps or closing tools.
    bool isCleanupCandidate() const;
    // Found junk, also when only partly measured.
    bool isDiscoveredJunk() const;
    // Cleanable once the listed apps quit, with no tools to close.
    bool isQuitToClean() const;
    // bytes less the shared part (a negative shared count as 0), never below 0.
    std::int64_t reclaimableEstimate() const;
    // A copy that must be scanned again before it can be cleaned.
    JunkCandidate invalidated(std::string reason) const;
};

}  // namespace sorvel
