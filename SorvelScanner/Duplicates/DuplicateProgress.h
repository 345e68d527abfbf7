// What a running duplicate analysis reports: its stage, the files seen and the bytes compared so far.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace sorvel {

struct DuplicateProgress {
    enum class Stage { matchingSizes, comparing };

    Stage stage = Stage::matchingSizes;
    int64_t filesChecked = 0;
    // Files sharing their size with at least one other candidate, and their total size.
    int64_t candidateCount = 0;
    int64_t candidateBytes = 0;
    // Candidates whose digest has been attempted, and the bytes hashed (growing chunk by chunk).
    int64_t comparedCount = 0;
    int64_t comparedBytes = 0;
    // The file last worked on; "" at the start.
    std::string currentPath;

    // Nothing while sizes are matched; then the share of candidate bytes hashed, at most 1.
    std::optional<double> comparedFraction() const {
        if (stage != Stage::comparing) return std::nullopt;
        if (candidateBytes <= 0) return 1.0;
        return std::min(double(comparedBytes) / double(candidateBytes), 1.0);
    }

    bool operator==(const DuplicateProgress&) const = default;
};

}  // namespace sorvel
