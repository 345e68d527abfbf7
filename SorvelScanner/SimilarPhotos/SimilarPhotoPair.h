// Two photos of one folder that look alike: an image and its nearest unpaired later image.
#pragma once

#include "SorvelScanner/Duplicates/DuplicateFile.h"

#include <string>

namespace sorvel {

struct SimilarPhotoPair {
    DuplicateFile first;  // met earlier in the walk
    DuplicateFile second;  // its nearest later image
    int differingBits = 0;  // 0 to 6

    std::string id() const { return first.url.path + "|" + second.url.path; }

    bool operator==(const SimilarPhotoPair&) const = default;
};

}  // namespace sorvel
