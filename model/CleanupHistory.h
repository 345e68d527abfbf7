// The cleanup history archive: the last 100 cleanups in "cleanup-history.json", and their running totals.
#pragma once

#include "model/CleanupRecord.h"
#include "platform/FileURL.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::CleanupHistory {

inline constexpr std::size_t limit = 100;
inline constexpr std::string_view fileName = "cleanup-history.json";

struct Totals {
    std::int64_t moved = 0;  // bytes moved to the Trash and not put back
    std::int64_t freed = 0;  // bytes removed permanently, directly or from the Trash
    std::int64_t cleanups = 0;  // cleanups that removed or moved files

    bool operator==(const Totals&) const = default;
};

// ~/Library/Application Support/Sorvel, the scan history's folder; not created here.
FileURL directory();

// The stored records, newest first (the first 100), or none when there is no archive. Throws FileError
// when the file cannot be read or has another version (fileReadCorruptFile), DecodingError when anything
// in it is malformed; nothing partial is returned.
std::vector<CleanupRecord> load(const FileURL& from);

// What a read of the archive found: its records, or why it cannot be read (then no records). A damaged
// archive is one its user may still want back: nothing writes over it.
struct LoadResult {
    std::vector<CleanupRecord> records;
    std::optional<std::string> damage;  // the failure's text

    bool operator==(const LoadResult&) const = default;
};
// load(from), with a failure carried as the damage instead of thrown.
LoadResult tryLoad(const FileURL& from);

// Puts `record` in front of the stored records, keeps 100 and writes them; returns the new list.
// A record with no items stores nothing and returns load(to). When the stored archive cannot be read
// this throws that failure and writes nothing, so a damaged archive is never overwritten.
std::vector<CleanupRecord> append(const CleanupRecord& record, const FileURL& to);

// Running totals, applying the records oldest first.
Totals totals(const std::vector<CleanupRecord>& records);

}  // namespace sorvel::CleanupHistory
