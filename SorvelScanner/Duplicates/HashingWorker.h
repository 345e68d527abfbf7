// One thread's share of the duplicate analysis: first blocks, then whole size buckets hashed and byte-verified.
#pragma once

#include "SorvelScanner/Duplicates/CandidateReading.h"
#include "SorvelScanner/Duplicates/DuplicateFile.h"
#include "SorvelScanner/Duplicates/DuplicateGroup.h"
#include "SorvelScanner/Duplicates/DuplicateProgressReporter.h"
#include "SorvelScanner/Duplicates/Sha256.h"
#include "model/NodeStore.h"
#include "model/ParentFolderCache.h"
#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace sorvel::DuplicateFinder {

// The analysis' workers read in smaller chunks than the single-file operations, so that several at once hold
// little memory.
constexpr std::size_t workerChunkSize = 256 << 10;

// A candidate: its recorded size and its node.
using Candidate = std::pair<int64_t, NodeID>;

// What a candidate's first block gave: a cheap key of its bytes, which files of one size share only when they begin
// alike (or, rarely, by chance), or a failure to read it.
struct FirstBlock {
    std::size_t key = 0;
    int64_t counted = 0;  // bytes reported as compared so far
    bool failed = false;  // left out, counted under its reason
};

// What the first blocks or one size bucket gave: the paths that had to be left out, by reason, and, for a bucket,
// its groups.
struct BucketOutcome {
    std::vector<DuplicateGroup> groups;
    std::vector<std::string> skipped;  // changed or went since the scan
    std::vector<std::string> unreadable;  // still as scanned, but could not be opened or read
};

// One of a few files read side by side: its chunk buffer and the bytes of it read last.
struct SideBySideReader {
    DuplicateFile file;
    int64_t* counted;  // bytes of it reported as compared
    int64_t reread;  // bytes of its first block still to read again, uncounted
    UniqueFd fd;
    std::span<std::uint8_t> buffer;
    std::span<std::uint8_t> chunk;
};

// Files read side by side that have been alike so far, in path order, and the digest of what they read.
struct AlikeFiles {
    std::vector<SideBySideReader*> readers;
    std::unique_ptr<Sha256> hash;
};

struct DigestBucket {
    std::string digest;
    std::vector<DuplicateFile> files;
};

// A thread's share of the analysis, reusing its buffers, hash and open folder. Only the analysing thread's worker
// reports.
class HashingWorker {
public:
    HashingWorker(DuplicateProgressReporter& reporter, bool reports, std::stop_token stop)
        : reporter_(reporter), reports_(reports && reporter.active()), stop_(std::move(stop)) {}

    // Candidates are taken in node order, so that one folder's files follow one another: each is opened in the
    // folder opened for the one before. A path replaced meanwhile cannot pass for the file: the open is proved
    // against the recorded identity, and whatever goes on to a digest is opened again from its path.
    void readFirstBlock(const NodeStore& store, const Candidate& candidate, FirstBlock& block, BucketOutcome& outcome);

    // Hashes the files of one size bucket that share their first block with another, then byte-verifies those
    // whose digests meet.
    void hashBucket(const NodeStore& store, std::span<const Candidate> members, std::span<FirstBlock> blocks,
                    BucketOutcome& outcome);

private:
    // A few files that alone share their size and first block: read side by side, each byte once, compared chunk by
    // chunk and hashed once for each set of files still alike (equal bytes give equal digests). A file that parts
    // from every other is done, left out as a file of a digest no other shares; the identity read after the
    // contents answers for hashing and byte verification alike. Files alike to the end are a group, its reference
    // the first of them in path order.
    void compareSideBySide(const NodeStore& store, int64_t size, std::span<const Candidate> members,
                           std::span<FirstBlock> blocks, const std::vector<std::size_t>& tied, BucketOutcome& outcome);

    // The next `length` bytes of every file of `alike`, opened at its first chunk and closed after its `last` (a
    // file that cannot be opened or read is left, and counted as skipped), then the files split by what they read,
    // each part in path order and hashed on with its bytes.
    template <class Leave>
    std::vector<AlikeFiles> readChunk(AlikeFiles& alike, std::size_t length, bool last, const Leave& leave);

    static AlikeFiles* firstLasting(std::vector<AlikeFiles>& parts);

    // From the first byte again: the first block's few bytes are read twice rather than kept, and counted once.
    std::string hashWhole(const DuplicateFile& file, int64_t& counted);

    void count(int64_t& counted, int64_t bytes);

    // Counted whole, whatever was read of it.
    void finish(int64_t& counted, int64_t size);

    DuplicateProgressReporter& reporter_;
    const bool reports_;
    const std::stop_token stop_;
    Buffers buffers_{workerChunkSize};
    std::unique_ptr<std::uint8_t[]> sideBySide_;  // sideBySideBytes
    Sha256 hash_;
    ParentFolderCache folders_;
};

}  // namespace sorvel::DuplicateFinder
