// Where a junk scan spent its time: applications, discovery and each measured location.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace sorvel {

struct ScanPerformance {
    struct Location {
        std::string category;  // the location's category raw value
        std::int64_t entries = 0;  // 1 for a single file, the scan tree's count for a folder
        double enumerationSeconds = 0;  // the folder walk
        double checkingSeconds = 0;  // the rest of the location's time, never below 0

        bool operator==(const Location&) const = default;
    };

    double applicationSeconds = 0;
    double discoverySeconds = 0;
    std::vector<Location> locations;  // in measuring order

    bool operator==(const ScanPerformance&) const = default;
};

// The scan report's "performance" object. Decoding needs every key with its JSON type and ignores others.
void to_json(nlohmann::json& json, const ScanPerformance::Location& location);
void from_json(const nlohmann::json& json, ScanPerformance::Location& location);
void to_json(nlohmann::json& json, const ScanPerformance& performance);
void from_json(const nlohmann::json& json, ScanPerformance& performance);

}  // namespace sorvel
