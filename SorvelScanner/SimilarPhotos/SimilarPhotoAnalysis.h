// The result of one similar-photo analysis of a folder.
#pragma once

#include "SorvelScanner/SimilarPhotos/SimilarPhotoPair.h"

#include <cstdint>
#include <vector>

namespace sorvel {

struct SimilarPhotoAnalysis {
    std::vector<SimilarPhotoPair> pairs;  // in the walk order of their first images
    int64_t inspected = 0;  // images hashed, at most the candidate limit
    int64_t skipped = 0;  // entries that had to be left out
    bool limited = false;  // the walk stopped early at the entry or candidate limit

    bool operator==(const SimilarPhotoAnalysis&) const = default;
};

}  // namespace sorvel
