// The record of one finished folder scan that the scan history keeps and compares.
#pragma once

#include "model/SizeMode.h"
#include "platform/FoundationJson.h"
#include "platform/Uuid.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

// Sizes keyed by a name (a kind label, a folder name): written in insertion order, compared as a map.
// Insert through operator[] or emplace so that every key stays unique.
using SizeTable = nlohmann::ordered_map<std::string, std::int64_t>;

struct ScanSummary {
    Uuid id;
    std::chrono::system_clock::time_point date;
    std::string root;  // path of the scanned folder
    std::string volume;  // the volume's UUID text; empty when it reports none
    std::uint64_t rootInode = 0;
    std::string mode;  // "Logical" or "Allocated"
    std::vector<std::string> exclusions;  // sorted ascending by canonical form
    std::int64_t unreadable = 0;  // nodes marked unreadable
    std::int64_t bytes = 0;  // size of the whole folder in the scan's size mode
    SizeTable categories;  // bytes per file kind label
    SizeTable folders;  // the up to 20 largest immediate subfolders, by name

    ScanSummary() = default;
    // A new summary: a new random id, the current time, `exclusions` sorted.
    ScanSummary(std::string root, std::string volume, std::uint64_t rootInode, std::string mode,
                std::vector<std::string> exclusions, std::int64_t unreadable, std::int64_t bytes, SizeTable categories,
                SizeTable folders);

    // The stored text of a size mode: "Logical" or "Allocated".
    static std::string_view modeName(SizeMode mode);

    // Whether this scan and `other` measured the same folder the same way, both read completely.
    bool compatible(const ScanSummary& other) const;

    bool operator==(const ScanSummary& other) const;
};

// Equal entries, whatever their order.
bool sameEntries(const SizeTable& a, const SizeTable& b);

void to_json(FoundationJson::Json& json, const ScanSummary& summary);
// Throws DecodingError when a key is missing or a value has the wrong type.
void from_json(const FoundationJson::Json& json, ScanSummary& summary);

}  // namespace sorvel
