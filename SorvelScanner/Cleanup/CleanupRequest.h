// One item a screen hands to the cleanup engine, with everything the engine checks it against.
#pragma once

#include "SorvelScanner/Applications/SystemJunkKind.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedItem.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace sorvel {

struct CleanupRequest {
    FileURL url;
    FileIdentity expected;  // as reviewed; compared with a fresh read before anything goes
    std::string reason;  // why it was selected, in the user's words
    std::optional<std::string> ownerBundleID = std::nullopt;
    std::set<std::string> ownerBundleIDs = {};
    bool cacheCleanup = false;  // cleaned as a cache: its own location is the policy's cache root
    // The move whose kept original or drive copy this request removes.
    std::optional<RelocationJournal> retirement = std::nullopt;
    // The bundle an uninstall removes, on each request of that uninstall.
    std::optional<FileURL> applicationBundleRoot = std::nullopt;
    std::int64_t bytes = 0;  // as shown; a negative value counts as 0
    // Retained comparison photos (path to identity) that must survive this cleanup.
    FilePolicy::Keepers requiredKeepers = {};
    std::optional<FileURL> developerRoot = std::nullopt;
    std::optional<FileURL> projectRoot = std::nullopt;
    // A Mac-wide item under the system library; removed only through the administrator helper.
    std::optional<SystemJunk::Kind> systemJunk = std::nullopt;
    // The manifest captured at review; absent when the engine must capture one itself.
    std::optional<ReviewedItem> reviewedItem = std::nullopt;
    // The item the person chose when this request is one of its several parts (a developer finding's folders):
    // the cleanup history counts that item once.
    std::optional<std::string> chosenItem = std::nullopt;

    bool operator==(const CleanupRequest&) const = default;
};

}  // namespace sorvel
