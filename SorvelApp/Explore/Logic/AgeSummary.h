// How the bytes of a folder's files spread over their last-modification dates: eight age buckets, the
// months of the last three calendar years, the largest files untouched for over a year. And the request
// that names which tree, folder and size mode a summary belongs to.
#pragma once

#include "SorvelApp/Explore/Logic/StoreIdentity.h"
#include "model/NodeID.h"
#include "model/SizeMode.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sorvel {

struct AgeRequest {
    StoreIdentity store;
    NodeID root = invalidNodeID;
    SizeMode mode = SizeMode::physical;

    bool operator==(const AgeRequest&) const = default;
};

struct AgeFile {
    NodeID id = invalidNodeID;
    std::string name;  // the node's own name, for display
    std::int64_t bytes = 0;
    std::chrono::system_clock::time_point modified;

    bool operator==(const AgeFile&) const = default;
};

struct AgeMonth {
    static constexpr std::size_t largestLimit = 100;

    int id = 0;  // year × 100 + month (1...12)
    std::int64_t bytes = 0;
    std::int64_t count = 0;
    std::vector<AgeFile> largest;  // at most 100, largest first

    bool operator==(const AgeMonth&) const = default;
};

struct AgeSummary {
    static constexpr std::size_t bucketCount = 8;
    static constexpr std::size_t oldestLimit = 4;

    // Ages in days, right boundaries inclusive: 0 ≤ 7, 1 ≤ 30, 2 ≤ 90, 3 ≤ 365, 4 ≤ 730, 5 above, 6 in the
    // future, 7 no usable date.
    std::array<std::int64_t, bucketCount> buckets{};
    // The current year first, then the two before it.
    std::array<int, 3> years{};
    // Only months of the three years in which a file was counted.
    std::map<int, AgeMonth> months;
    // The largest files last modified over 365 days ago, at most 4, largest first.
    std::vector<AgeFile> oldest;

    bool operator==(const AgeSummary&) const = default;
};

}  // namespace sorvel
