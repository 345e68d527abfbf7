// What one deep scan measured, kept so that the next comparable scan can tell which findings changed size.
#pragma once

#include "StorageSizeChange.h"
#include "SorvelScanner/Junk/JunkScanResult.h"
#include "platform/FileURL.h"

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sorvel {

struct StorageScanSnapshot {
    // One finding: the same object on disk under the same rule version is what sizes are compared for.
    struct Entry {
        std::int64_t bytes = 0;
        std::uint64_t device = 0;  // the full device number, as every identity carries it
        std::uint64_t inode = 0;
        std::string rule;  // "<ruleID>:<revision>", "quick:1" for a finding of the junk pass

        bool operator==(const Entry&) const = default;
    };

    static constexpr std::size_t entryLimit = 2000;

    std::chrono::system_clock::time_point date;
    std::vector<std::string> context;  // the scan's conditions; snapshots compare only when these are equal
    std::map<std::string, Entry> entries;  // by the finding's path

    StorageScanSnapshot() = default;
    // From a scan's result, with the home, added folders and exclusions that scan used. Reads no file.
    StorageScanSnapshot(const JunkScanResult& result, const FileURL& home, const std::vector<FileURL>& additionalRoots,
                        const std::vector<std::string>& exclusions);

    // Called on the newer snapshot: the findings of the same object and rule whose size differs, the largest
    // change (either way) first; none when the conditions differ.
    std::vector<StorageSizeChange> changes(const StorageScanSnapshot& older) const;

    bool operator==(const StorageScanSnapshot&) const = default;
};

// {"date": seconds since 2001, "context": [...], "entries": {"<path>": {"bytes", "device", "inode", "rule"}}}.
// Decoding needs every key with its JSON type and range and ignores others.
void to_json(nlohmann::ordered_json& json, const StorageScanSnapshot::Entry& entry);
void from_json(const nlohmann::ordered_json& json, StorageScanSnapshot::Entry& entry);
void to_json(nlohmann::ordered_json& json, const StorageScanSnapshot& snapshot);
void from_json(const nlohmann::ordered_json& json, StorageScanSnapshot& snapshot);

}  // namespace sorvel
