// What a running scan or refresh reports: nodes and physical bytes found so far, where, and whether it is done.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace sorvel {

struct ScanProgress {
    int64_t nodesDiscovered = 0;
    int64_t bytesDiscovered = 0;  // physical, hard-link duplicates excluded
    std::string currentDirectory;  // the directory added last; "" in the final report
    bool isComplete = false;  // only in the final report

    bool operator==(const ScanProgress&) const = default;
};

// Called one report at a time, on a scan thread; an interface moves to its own thread itself.
using ScanProgressFunction = std::function<void(const ScanProgress&)>;

}  // namespace sorvel
