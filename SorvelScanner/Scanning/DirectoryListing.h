// The entries of one directory in the order the file system listed them, with their names as raw bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ScannedEntry.h"

namespace sorvel {

struct DirectoryListing {
    std::vector<ScannedEntry> entries;
    std::string names;  // every entry's name bytes, back to back
    bool incomplete = false;  // changed while read, an entry could not be inspected, or the read failed
    // Some of it refused to be read (no permission, an entry that is there but cannot be inspected, a failed read,
    // a gate that gave up); an incomplete listing that is not refused only changed while it was read.
    bool refused = false;

    std::string_view name(const ScannedEntry& entry) const {
        return std::string_view(names).substr(entry.nameOffset, entry.nameLength);
    }
    // Empties the listing but keeps its capacity, so one listing serves a whole walk.
    void clear() {
        entries.clear();
        names.clear();
        incomplete = false;
        refused = false;
    }

    bool operator==(const DirectoryListing&) const = default;
};

}  // namespace sorvel
