// What an item found in a storage folder is: which tool owns it, what kind of storage, where it is managed, and
// which container folders the deep scan splits into their children.
#pragma once

#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Junk/JunkCategory.h"
#include "SorvelScanner/Junk/StorageAssetKind.h"
#include "SorvelScanner/Junk/StorageHandoff.h"
#include "SorvelScanner/Junk/StorageRecurrence.h"
#include "platform/FileURL.h"

#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel::ManagedStorageInventory {

// Advisory only: nothing here makes an item removable.
struct Description {
    std::string ruleID;
    std::string owner;
    StorageAssetKind kind = StorageAssetKind::unknown;
    JunkCategory category = JunkCategory::applications;
    std::optional<StorageHandoff> handoff;
    std::string consequence;
    StorageRecurrence recurrence = StorageRecurrence::unknown;
    std::set<std::string> ownerIDs;

    bool operator==(const Description&) const = default;
};

// The first rule that matches the item's path; the last matches everything. Reads no file.
Description describe(const FileURL& item, const FileURL& home, const std::vector<InstalledApplication>& applications);

// One sentence read from the item's own metadata (a machine's name, a simulator device, a model repository's
// counts, a backup's device), or nothing. Never follows a link, reads at most 1 MiB; every failure, also a
// stop request, is no sentence.
std::optional<std::string> evidence(const FileURL& item, StorageAssetKind kind, std::stop_token stop = {});

// Whether the walk splits the folder at `depth` below its storage root (the root is 0) into its children.
bool shouldDescend(const FileURL& folder, int depth);

}  // namespace sorvel::ManagedStorageInventory
