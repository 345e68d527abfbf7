#include "SorvelScanner/Duplicates/DuplicateFinder.h"
#include "platform/SaturatingMath.h"

#include "SorvelScanner/Duplicates/DuplicateProgressReporter.h"
#include "SorvelScanner/Duplicates/Sha256.h"
#include "SorvelScanner/Duplicates/VerifiedFile.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/IdentityError.h"
#include "platform/CancellationError.h"
#include "platform/FileError.h"
#include "platform/ParallelWork.h"
#include "platform/PathComponents.h"
#include "platform/Statx.h"
#include "platform/UnicodeText.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace sorvel::DuplicateFinder {

namespace {

// The analysis' workers read in smaller chunks than the single-file operations, so that several at once hold
// little memory.
constexpr std::size_t workerChunkSize = 256 << 10;

constexpr const char* changedOrShared = "A duplicate candidate changed or shares its inode.";
constexpr const char* changedDuringHashing = "File changed during hashing.";
constexpr const char* changedDuringVerification = "File changed during byte verification.";

// The copy-name pattern "(^copy of |[ _-]copy( [0-9]+)?$| \([0-9]+\)$|[ _-](dup|duplicate)[0-9]*$)",
// searched in a lower-cased name, matched by hand: the same matches without a regular-expression engine.
bool matchesCopyPattern(std::string_view name) {
    const auto trailingDigits = [](std::string_view text) {
        std::size_t count = 0;
        while (count < text.size() && text[text.size() - 1 - count] >= '0' && text[text.size() - 1 - count] <= '9')
            ++count;
        return count;
    };
    const auto endsWithSeparatedWord = [](std::string_view text, std::string_view word) {
        if (text.size() <= word.size() || !text.ends_with(word)) return false;
        const char before = text[text.size() - word.size() - 1];
        return before == ' ' || before == '_' || before == '-';
    };
    if (name.starts_with("copy of ")) return true;
    if (name.ends_with(")")) {
        const std::string_view inner = name.substr(0, name.size() - 1);
        const std::size_t digits = trailingDigits(inner);
        if (digits > 0 && inner.size() >= digits + 2 && inner.substr(inner.size() - digits - 2, 2) == " (") return true;
    }
    if (endsWithSeparatedWord(name, "copy")) return true;
    if (const std::size_t digits = trailingDigits(name);
        digits > 0 && name.size() > digits && name[name.size() - digits - 1] == ' ') {
        if (endsWithSeparatedWord(name.substr(0, name.size() - digits - 1), "copy")) return true;
    }
    const std::string_view withoutDigits = name.substr(0, name.size() - trailingDigits(name));
    return endsWithSeparatedWord(withoutDigits, "dup") || endsWithSeparatedWord(withoutDigits, "duplicate");
}

std::vector<std::string> lowercasedComponents(const std::string& path) {
    std::vector<std::string> components;
    for (auto component : PathComponents::of(path)) {
        if (component != "/") components.push_back(UnicodeText::lowercased(UnicodeText::decodedForDisplay(component)));
    }
    return components;
}

bool isTrashDirectoryName(const std::string& lowercased) {
    if (lowercased == ".trash" || lowercased == ".trashes") return true;
    // A volume's freedesktop Trash: ".Trash-<uid>".
    constexpr std::string_view prefix = ".trash-";
    if (lowercased.size() <= prefix.size() || lowercased.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(lowercased.begin() + long(prefix.size()), lowercased.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Inside a Trash: a Trash folder name anywhere in the path, the freedesktop home Trash
// (".local/share/Trash" or $XDG_DATA_HOME/Trash).
bool isInTrash(const std::string& path, const std::vector<std::string>& components) {
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (isTrashDirectoryName(components[i])) return true;
        if (i >= 2 && components[i] == "trash" && components[i - 1] == "share" && components[i - 2] == ".local") {
            return true;
        }
    }
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && dataHome[0] == '/') {
        std::string trash(dataHome);
        while (trash.size() > 1 && trash.back() == '/') trash.pop_back();
        trash += "/Trash";
        if (UnicodeText::nfc(path).starts_with(UnicodeText::nfc(trash + "/"))) return true;
    }
    return false;
}

std::optional<StatxTime> creationDate(const FileURL& url) {
    try {
        return VerifiedFile::statusAt(url).born;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::size_t characterCount(std::string_view text) {
    const std::string composed = UnicodeText::nfc(UnicodeText::decodedForDisplay(text));
    return std::size_t(std::count_if(composed.begin(), composed.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Text order under canonical equivalence; raw bytes only to tell apart names that decode alike.
bool textBefore(const std::string& a, const std::string& b) {
    const int order = UnicodeText::canonicalCompare(a, b);
    return order != 0 ? order < 0 : a < b;
}

// The chunk buffers one reader reuses from file to file; their pages become resident as reads fill them.
struct Buffers {
    explicit Buffers(std::size_t size = chunkSize)
        : firstBytes(std::make_unique_for_overwrite<std::uint8_t[]>(size)),
          secondBytes(std::make_unique_for_overwrite<std::uint8_t[]>(size)),
          first(firstBytes.get(), size),
          second(secondBytes.get(), size) {}

    std::unique_ptr<std::uint8_t[]> firstBytes;
    std::unique_ptr<std::uint8_t[]> secondBytes;
    std::span<std::uint8_t> first;
    std::span<std::uint8_t> second;
};

void verifyUnchangedAfterHashing(const DuplicateFile& file) {
    if (VerifiedFile::identityAt(file.url) != file.identity) throw ReviewFailure(changedDuringHashing);
}

// The reads stop at the recorded size: a file that grew is caught by the identity read afterwards.
std::span<std::uint8_t> nextChunk(std::span<std::uint8_t> buffer, int64_t remaining) {
    return buffer.first(std::size_t(std::clamp<int64_t>(remaining, 0, int64_t(buffer.size()))));
}

// Feeds the next `length` bytes of `fd` to `hash`, chunk by chunk, testing for a stop after each; the bytes read
// (fewer when the file ended early).
int64_t hashBytes(int fd, const DuplicateFile& file, int64_t length, std::span<std::uint8_t> buffer, Sha256& hash,
                  const ChunkFunction& chunkRead, const std::stop_token& stop) {
    int64_t read = 0;
    for (int64_t remaining = length; remaining > 0;) {
        const auto chunk = VerifiedFile::read(fd, nextChunk(buffer, remaining), file.url);
        if (chunk.count == 0) break;
        hash.update(buffer.first(chunk.count));
        remaining -= int64_t(chunk.count);
        read += int64_t(chunk.count);
        if (chunkRead) chunkRead(int64_t(chunk.count));
        checkCancellation(stop);
        if (chunk.reachedEnd) break;
    }
    return read;
}

// The digest of a verified file, its identity read again from its path once the contents are read.
std::string digestWith(const DuplicateFile& file, const ChunkFunction& chunkRead, const std::stop_token& stop,
                       std::span<std::uint8_t> buffer, Sha256& hash) {
    UniqueFd fd = openCandidate(file);
    hash.start();
    checkCancellation(stop);
    hashBytes(fd.get(), file, file.identity.size, buffer, hash, chunkRead, stop);
    fd.reset();
    verifyUnchangedAfterHashing(file);
    return hash.hex();
}

bool equalWith(const DuplicateFile& first, const DuplicateFile& second, const std::stop_token& stop, Buffers& buffers) {
    UniqueFd a = openCandidate(first);
    UniqueFd b = openCandidate(second);
    checkCancellation(stop);
    int64_t remainingA = first.identity.size;
    int64_t remainingB = second.identity.size;
    for (;;) {
        const auto chunkA = VerifiedFile::read(a.get(), nextChunk(buffers.first, remainingA), first.url);
        const auto chunkB = VerifiedFile::read(b.get(), nextChunk(buffers.second, remainingB), second.url);
        if (chunkA.count != chunkB.count ||
            std::memcmp(buffers.first.data(), buffers.second.data(), chunkA.count) != 0) {
            return false;
        }
        if (chunkA.count == 0) break;
        remainingA -= int64_t(chunkA.count);
        remainingB -= int64_t(chunkB.count);
        checkCancellation(stop);
        if (chunkA.reachedEnd && chunkB.reachedEnd) break;
    }
    if (VerifiedFile::identityAt(first.url) != first.identity ||
        VerifiedFile::identityAt(second.url) != second.identity) {
        throw ReviewFailure(changedDuringVerification);
    }
    return true;
}

struct DigestBucket {
    std::string digest;
    std::vector<DuplicateFile> files;
};

// Byte-verifies one digest bucket into groups, recording what fails in `skipped`.
void confirm(DigestBucket& bucket, const std::stop_token& stop, Buffers& buffers, std::vector<DuplicateGroup>& groups,
             std::vector<std::string>& skipped) {
    std::vector<std::pair<std::string, DuplicateFile>> keyed;
    keyed.reserve(bucket.files.size());
    for (auto& file : bucket.files) keyed.emplace_back(UnicodeText::nfc(file.url.path), std::move(file));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.url.path < b.second.url.path;
    });
    std::vector<DuplicateFile> remaining;
    remaining.reserve(keyed.size());
    for (auto& [key, file] : keyed) remaining.push_back(std::move(file));

    while (!remaining.empty()) {
        DuplicateFile reference = std::move(remaining.front());
        std::vector<DuplicateFile> rest(std::make_move_iterator(remaining.begin() + 1),
                                        std::make_move_iterator(remaining.end()));
        remaining.clear();
        bool referenceUnchanged = false;
        try {
            referenceUnchanged = VerifiedFile::identityAt(reference.url) == reference.identity;
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception&) {}
        if (!referenceUnchanged) {
            skipped.push_back(reference.url.path);
            remaining = std::move(rest);
            continue;
        }
        std::vector<DuplicateFile> group{reference};
        for (auto& other : rest) {
            try {
                if (equalWith(reference, other, stop, buffers)) {
                    group.push_back(std::move(other));
                } else {
                    remaining.push_back(std::move(other));
                }
            } catch (const CancellationError&) {
                throw;
            } catch (const std::exception&) {
                skipped.push_back(other.url.path);
            }
        }
        if (group.size() >= 2) {
            groups.push_back(DuplicateGroup{bucket.digest + reference.url.path, rankedForKeeping(std::move(group))});
        }
    }
}

// What one size bucket gave: its groups and the paths that had to be left out.
struct BucketOutcome {
    std::vector<DuplicateGroup> groups;
    std::vector<std::string> skipped;
};

// One file of a size bucket on its way to a digest: first its first block, then, while another file shares
// that block, the rest, continuing the same computation so that no byte is read twice.
struct HashedFile {
    explicit HashedFile(DuplicateFile recorded) : file(std::move(recorded)) {}

    DuplicateFile file;
    std::string digest;  // of the whole file when `complete`, else of its first block
    bool complete = false;
    bool failed = false;  // left out, counted as skipped
    bool unique = false;  // no other file of its size begins with its first block
    std::optional<Sha256> rest;  // the computation after the first block
    int64_t counted = 0;  // bytes reported as compared so far
};

// A worker of the analysis: hashes whole size buckets, one at a time, reusing its buffers and hash.
class HashingWorker {
public:
    HashingWorker(DuplicateProgressReporter& reporter, bool reports, std::stop_token stop)
        : reporter_(reporter), reports_(reports && reporter.active()), stop_(std::move(stop)) {}

    void hashBucket(const NodeStore& store, std::span<const std::pair<int64_t, NodeID>> members,
                    BucketOutcome& outcome) {
        std::vector<HashedFile> files;
        files.reserve(members.size());
        for (const auto& [size, id] : members) {
            HashedFile& hashed = files.emplace_back(DuplicateFile(store.url(id), *store.identity(id)));
            startFile(hashed);
            attempt(hashed, outcome, [&] { hashFirstBlock(hashed); });
            if (hashed.complete || hashed.failed) finishFile(hashed);
        }

        // A file whose first block no other file of its size shares cannot be a duplicate: it is done.
        std::unordered_map<std::string, int> sharing;
        for (const HashedFile& hashed : files)
            if (!hashed.complete && !hashed.failed) ++sharing[hashed.digest];
        for (HashedFile& hashed : files)
            if (!hashed.complete && !hashed.failed) hashed.unique = sharing[hashed.digest] < 2;
        for (HashedFile& hashed : files) {
            if (hashed.complete || hashed.failed) continue;
            if (hashed.unique) {  // takes no further part, and is not counted as skipped
                hashed.rest.reset();
                finishFile(hashed);
                continue;
            }
            startFile(hashed);
            attempt(hashed, outcome, [&] { hashRest(hashed); });
            finishFile(hashed);
        }

        std::vector<DigestBucket> byDigest;
        std::unordered_map<std::string, std::size_t> digestIndex;
        for (HashedFile& hashed : files) {
            if (hashed.failed || hashed.unique) continue;
            auto [at, inserted] = digestIndex.try_emplace(hashed.digest, byDigest.size());
            if (inserted) byDigest.push_back(DigestBucket{hashed.digest, {}});
            byDigest[at->second].files.push_back(std::move(hashed.file));
        }
        for (auto& bucket : byDigest) {
            if (bucket.files.size() < 2) continue;
            // Only files whose digest meets another's can form a group: they alone need the identity read
            // after hashing (a file unique by digest is left out either way).
            std::erase_if(bucket.files, [&outcome](const DuplicateFile& file) {
                try {
                    verifyUnchangedAfterHashing(file);
                    return false;
                } catch (const std::exception&) {
                    outcome.skipped.push_back(file.url.path);
                    return true;
                }
            });
            if (bucket.files.size() >= 2) confirm(bucket, stop_, buffers_, outcome.groups, outcome.skipped);
        }
    }

private:
    template <class Step>
    void attempt(HashedFile& hashed, BucketOutcome& outcome, Step&& step) {
        try {
            step();
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception&) {
            outcome.skipped.push_back(hashed.file.url.path);
            hashed.failed = true;
            hashed.rest.reset();
        }
    }

    void hashFirstBlock(HashedFile& hashed) {
        UniqueFd fd = openCandidate(hashed.file);
        hash_.start();
        checkCancellation(stop_);
        const int64_t size = hashed.file.identity.size;
        const int64_t length = std::min<int64_t>(size, firstBlockSize);
        const int64_t read =
            hashBytes(fd.get(), hashed.file, length, buffers_.first, hash_, chunkFunction(hashed), stop_);
        hashed.complete = length == size || read < length;
        if (!hashed.complete) hashed.rest.emplace(hash_);
        hashed.digest = hash_.hex();
    }

    void hashRest(HashedFile& hashed) {
        UniqueFd fd = openCandidate(hashed.file);
        checkCancellation(stop_);
        if (::lseek(fd.get(), off_t(firstBlockSize), SEEK_SET) < 0) throw FileError::reading(hashed.file.url, errno);
        hashBytes(fd.get(), hashed.file, hashed.file.identity.size - int64_t(firstBlockSize), buffers_.first,
                  *hashed.rest, chunkFunction(hashed), stop_);
        hashed.digest = hashed.rest->hex();
        hashed.complete = true;
        hashed.rest.reset();
    }

    ChunkFunction chunkFunction(HashedFile& hashed) {
        return [this, &hashed](int64_t bytes) {
            hashed.counted += bytes;
            reporter_.addComparedBytes(bytes);
            if (reports_) reporter_.throttled();
        };
    }

    void startFile(const HashedFile& hashed) {
        reporter_.startFile(hashed.file.url.path);
        if (reports_) reporter_.throttled();
    }

    // Counted whole, whatever was read of it.
    void finishFile(HashedFile& hashed) {
        reporter_.finishFile(hashed.file.identity.size - hashed.counted);
        hashed.counted = hashed.file.identity.size;
        if (reports_) reporter_.throttled();
    }

    DuplicateProgressReporter& reporter_;
    const bool reports_;
    const std::stop_token stop_;
    Buffers buffers_{workerChunkSize};
    Sha256 hash_;
};

}  // namespace

bool isExcluded(std::string_view path, const PathMatcher& exclusions) { return exclusions.contains(path); }

UniqueFd openCandidate(const DuplicateFile& file) {
    UniqueFd fd = VerifiedFile::open(file.url);
    const auto current = VerifiedFile::identityOf(fd.get());
    if (!current || *current != file.identity || !file.identity.isRegular() || file.identity.links != 1) {
        throw ReviewFailure(changedOrShared);
    }
    return fd;
}

std::string digest(const DuplicateFile& file, std::stop_token stop) { return digest(file, ChunkFunction{}, stop); }

std::string digest(const DuplicateFile& file, const ChunkFunction& chunkRead, std::stop_token stop) {
    Buffers buffers;
    Sha256 hash;
    return digestWith(file, chunkRead, stop, buffers.first, hash);
}

bool equal(const DuplicateFile& first, const DuplicateFile& second, std::stop_token stop) {
    Buffers buffers;
    return equalWith(first, second, stop, buffers);
}

bool hasCopyName(const FileURL& url) {
    std::string name = url.lastPathComponent();
    const std::string extension = url.pathExtension();
    if (!extension.empty()) name.resize(name.size() - extension.size() - 1);
    return matchesCopyPattern(UnicodeText::lowercased(UnicodeText::decodedForDisplay(name)));
}

int keepingPenalty(const FileURL& url) {
    const auto components = lowercasedComponents(url.path);
    int penalty = 0;
    if (isInTrash(url.path, components)) penalty += 8;
    if (hasCopyName(url)) penalty += 4;
    if (std::find(components.begin(), components.end(), "downloads") != components.end()) penalty += 2;
    return penalty;
}

std::vector<DuplicateFile> rankedForKeeping(std::vector<DuplicateFile> files) {
    struct Keyed {
        int penalty;
        std::optional<StatxTime> created;  // absent: the distant future
        std::size_t length;
        std::size_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        keys.push_back(
            Keyed{keepingPenalty(files[i].url), creationDate(files[i].url), characterCount(files[i].url.path), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [&files](const Keyed& a, const Keyed& b) {
        if (a.penalty != b.penalty) return a.penalty < b.penalty;
        if (a.created.has_value() != b.created.has_value()) return a.created.has_value();
        if (a.created && *a.created != *b.created) {
            return a.created->seconds != b.created->seconds ? a.created->seconds < b.created->seconds
                                                            : a.created->nanoseconds < b.created->nanoseconds;
        }
        if (a.length != b.length) return a.length < b.length;
        return textBefore(files[a.index].url.path, files[b.index].url.path);
    });
    std::vector<DuplicateFile> ranked;
    ranked.reserve(files.size());
    for (const auto& key : keys) ranked.push_back(std::move(files[key.index]));
    return ranked;
}

DuplicateAnalysis analyze(const NodeStore& store, const std::vector<std::string>& exclusions,
                          const ProgressFunction& progress, std::stop_token stop) {
    DuplicateProgressReporter reporter(progress, stop);
    reporter.sendNow();

    // Size pass: every regular file of the tree; candidates are kept as (size, node) until they are hashed.
    const PathMatcher excluded(exclusions);
    std::vector<std::pair<int64_t, NodeID>> candidates;
    std::unordered_map<int64_t, int64_t> bucketSizes;  // for the progress counts only
    int64_t filesChecked = 0;
    for (NodeID id = 0; id < store.count(); ++id) {
        checkCancellation(stop);
        if (!store.hasIdentity(id)) continue;
        const FileIdentity identity = *store.identity(id);
        if (!identity.isRegular()) continue;
        ++filesChecked;
        if (reporter.active()) {
            reporter.state.filesChecked = filesChecked;
            if (filesChecked % 256 == 0) {
                reporter.state.currentPath = store.path(id);
                reporter.throttled();
            }
        }
        // Every sighting of a hard-linked file stays out: its other names may lie outside the tree.
        if (identity.links != 1 || identity.size <= 0) continue;
        if (!excluded.empty() && isExcluded(store.path(id), excluded)) continue;
        candidates.emplace_back(identity.size, id);
        if (reporter.active()) {
            const int64_t count = ++bucketSizes[identity.size];
            if (count == 2) {
                reporter.state.candidateCount += 2;
                reporter.state.candidateBytes = SaturatingMath::addBytes(
                    SaturatingMath::addBytes(reporter.state.candidateBytes, identity.size), identity.size);
            } else if (count > 2) {
                reporter.state.candidateCount += 1;
                reporter.state.candidateBytes = SaturatingMath::addBytes(reporter.state.candidateBytes, identity.size);
            }
        }
    }
    bucketSizes = {};
    reporter.state.filesChecked = filesChecked;
    reporter.state.stage = DuplicateProgress::Stage::comparing;
    reporter.sendNow();

    // Size buckets of two or more, largest size first (the groups' final order), ascending ids within one.
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::span<const std::pair<int64_t, NodeID>>> buckets;
    for (std::size_t first = 0; first < candidates.size();) {
        std::size_t end = first + 1;
        while (end < candidates.size() && candidates[end].first == candidates[first].first) ++end;
        if (end - first >= 2) buckets.emplace_back(candidates.data() + first, end - first);
        first = end;
    }

    // Buckets in parallel, each whole on one worker; only the analysing thread (worker 0) reports, also while it
    // waits for the others.
    std::vector<BucketOutcome> outcomes(buckets.size());
    const int threads = ParallelWork::threadCount(buckets.size(), mostHashingThreads);
    std::vector<std::unique_ptr<HashingWorker>> workers(static_cast<std::size_t>(threads));
    ParallelWork::forEach(
        buckets.size(), threads,
        [&](std::size_t bucket, int worker) {
            auto& state = workers[std::size_t(worker)];
            if (!state) state = std::make_unique<HashingWorker>(reporter, worker == 0, stop);
            state->hashBucket(store, buckets[bucket], outcomes[bucket]);
        },
        [&reporter] { reporter.throttled(); }, std::chrono::milliseconds(progressInterval / 1'000'000));
    workers.clear();

    std::vector<DuplicateGroup> groups;
    std::unordered_set<std::string> skipped;
    for (auto& outcome : outcomes) {
        for (auto& group : outcome.groups) groups.push_back(std::move(group));
        for (auto& path : outcome.skipped) skipped.insert(std::move(path));
    }
    reporter.send();

    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.keeper().identity.size > b.keeper().identity.size;
    });
    return DuplicateAnalysis{std::move(groups), int64_t(skipped.size()), filesChecked};
}

std::vector<DuplicateGroup> find(const NodeStore& store, const std::vector<std::string>& exclusions,
                                 std::stop_token stop) {
    return analyze(store, exclusions, {}, stop).groups;
}

}  // namespace sorvel::DuplicateFinder
