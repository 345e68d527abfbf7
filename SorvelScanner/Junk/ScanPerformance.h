// Where a junk scan spent its time: applications, discovery and each measured location.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sorvel {

struct ScanPerformance {
    struct Location {
        std::string category;  // the location's category raw value
        std::int64_t entries = 0;
        double enumerationSeconds = 0;
        double checkingSeconds = 0;

        bool operator==(const Location&) const = default;
    };

    double applicationSeconds = 0;
    double discoverySeconds = 0;
    std::vector<Location> locations;

    bool operator==(const ScanPerformance&) const = default;
};

}  // namespace sorvel
