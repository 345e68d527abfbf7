// One moment's view of the current user's processes, and whether every one of them could be read.
#pragma once

#include "ObservedProcess.h"

#include <vector>

namespace sorvel {

struct DeveloperProcessSnapshot {
    std::vector<ObservedProcess> processes;  // in the order the system listed them
    // Only when nothing was cut short, skipped for an unknown reason or replaced while read, and at least
    // one process was recorded. The guards refuse on an incomplete snapshot.
    bool complete = false;

    // A snapshot not taken from the system, kept as given.
    static DeveloperProcessSnapshot testing(std::vector<ObservedProcess> processes, bool complete) {
        return {std::move(processes), complete};
    }

    bool operator==(const DeveloperProcessSnapshot&) const = default;
};

}  // namespace sorvel
