// Which files a large-file search lists: a least size, optionally a least age and only installers and archives.
#pragma once

#include <cstdint>
#include <optional>

namespace sorvel {

struct LargeFileFilter {
    int64_t minimumBytes = 0;  // compared with the own size in the search's size mode
    std::optional<int> olderThanDays;  // days of 86,400 s: modified strictly before now minus that
    bool installersAndArchivesOnly = false;

    bool operator==(const LargeFileFilter&) const = default;
};

}  // namespace sorvel
