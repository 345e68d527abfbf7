// The progress a running cleanup publishes, and its one-line summary.
#pragma once

#include <cstdint>
#include <string>

namespace sorvel {

class ByteCountFormatter;

struct CleanupProgress {
    enum class Phase { checking, deleting };

    Phase phase = Phase::checking;
    std::int64_t completed = 0;  // items finished in this phase
    std::int64_t total = 0;  // items in the run
    std::int64_t bytesDone = 0;
    std::int64_t bytesTotal = 0;

    // "Checking item 3 of 10 · 1.2 MB of 4 MB…"; byte counts by the shared formatter unless one is given.
    std::string summary() const;
    std::string summary(const ByteCountFormatter& bytes) const;

    bool operator==(const CleanupProgress&) const = default;
};

}  // namespace sorvel
