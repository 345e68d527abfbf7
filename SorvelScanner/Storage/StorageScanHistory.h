// The deep scans' comparison history: the last 20 snapshots, newest first, in "storage-scans.json".
#pragma once

#include "StorageScanSnapshot.h"
#include "platform/FileURL.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::StorageScanHistory {

inline constexpr std::size_t limit = 20;
inline constexpr std::string_view fileName = "storage-scans.json";
// The reader refuses a larger file, so the writer never writes one.
inline constexpr std::int64_t fileByteLimit = 16'777'216;

// The stored snapshots (the first 20), or none when there is no file (a link leading nowhere counts as none).
// The file is read without following links, at most 16 MiB. Throws IdentityError when it cannot be read (a link,
// not a regular file, too large, changed while read), DecodingError when anything in it is malformed, FileError
// (fileReadCorruptFile) for another version; nothing partial is returned.
std::vector<StorageScanSnapshot> load(const FileURL& directory);

// The file's text for `snapshots` (all of them), at most `byteLimit` bytes: while it is longer, the oldest snapshot
// goes, and once only the newest is left, its smallest entries. save() writes it with the reader's limit.
std::string encodedWithin(std::vector<StorageScanSnapshot> snapshots, std::size_t byteLimit);

// Writes the first 20 snapshots as one atomic replacement, creating the folder and its parents. When they would
// make a file over the reader's limit, the oldest snapshots go first, then the newest one's smallest entries.
// Throws FileError or EncodingError; the previous file then stays as it was.
void save(const std::vector<StorageScanSnapshot>& snapshots, const FileURL& directory);

}  // namespace sorvel::StorageScanHistory
