// Finds regular files with identical contents in a finished scan tree: equal size, then SHA-256, then bytes.
#pragma once

#include "SorvelScanner/Duplicates/DuplicateAnalysis.h"
#include "SorvelScanner/Duplicates/DuplicateFile.h"
#include "SorvelScanner/Duplicates/DuplicateGroup.h"
#include "SorvelScanner/Duplicates/DuplicateProgress.h"
#include "model/NodeStore.h"
#include "platform/UniqueFd.h"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class PathMatcher;

namespace DuplicateFinder {

using ProgressFunction = std::function<void(const DuplicateProgress&)>;
// Bytes read by the latest chunk.
using ChunkFunction = std::function<void(int64_t)>;

constexpr std::size_t chunkSize = 1 << 20;
// The analysis reads a file's first block first; the whole file only while another file of its size shares that
// block. One page: it already tells apart nearly every file that differs.
constexpr std::size_t firstBlockSize = 4 << 10;
// Files tied by their first block are read side by side, compared and hashed in one pass, sharing a buffer of
// sideBySideBytes, when there are at most mostFilesSideBySide of them or they fit in it whole; others are hashed one
// by one and then compared.
constexpr std::size_t mostFilesSideBySide = 32;
constexpr std::size_t sideBySideBytes = 512 << 10;
// Size buckets are hashed in parallel on up to this many threads, each holding at most mostFilesSideBySide files
// open.
constexpr int mostHashingThreads = 8;
constexpr int64_t progressInterval = 80'000'000;  // nanoseconds between throttled reports

// The whole analysis over `store`, which must stay unchanged meanwhile. Files at or beneath an exclusion
// are counted but never grouped. `progress`, when set, is called on this thread. Throws only
// CancellationError; every other problem leaves the file concerned out and counts it as skipped.
DuplicateAnalysis analyze(const NodeStore& store, const std::vector<std::string>& exclusions,
                          const ProgressFunction& progress = {}, std::stop_token stop = {});
// The same without progress; only the groups.
std::vector<DuplicateGroup> find(const NodeStore& store, const std::vector<std::string>& exclusions,
                                 std::stop_token stop = {});

// Lower-case hex SHA-256 of the file's contents, read through a verified descriptor and checked
// unchanged afterwards. Throws IdentityError, ReviewFailure, FileError or CancellationError.
std::string digest(const DuplicateFile& file, std::stop_token stop = {});
std::string digest(const DuplicateFile& file, const ChunkFunction& chunkRead, std::stop_token stop = {});

// Byte-identical contents, both files verified before and (when equal) after reading.
// Throws IdentityError, ReviewFailure, FileError or CancellationError.
bool equal(const DuplicateFile& first, const DuplicateFile& second, std::stop_token stop = {});

// The files in keeping order: keeping penalty, then creation date (undated last), then shorter path,
// then text order.
std::vector<DuplicateFile> rankedForKeeping(std::vector<DuplicateFile> files);

// Lower is better: 8 inside a Trash, 4 for a copy-like name, 2 inside Downloads.
int keepingPenalty(const FileURL& url);

// The name without extension, lower-cased, looks like a copy ("Copy of x", "x copy 2", "x (1)", "x-dup").
bool hasCopyName(const FileURL& url);

// The file opened read-only through the no-follow walk and proved to be the recorded regular file with
// a single link. Throws IdentityError for the walk or the open, ReviewFailure when the proof fails.
UniqueFd openCandidate(const DuplicateFile& file);

// The exclusion rule shared with the similar photo finder: at or beneath a listed path (normal form).
bool isExcluded(std::string_view path, const PathMatcher& exclusions);

}  // namespace DuplicateFinder

}  // namespace sorvel
