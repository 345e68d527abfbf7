#include "SorvelScanner/Duplicates/DuplicateFinder.h"
#include "platform/SaturatingMath.h"

#include "SorvelScanner/Duplicates/DuplicateProgressReporter.h"
#include "SorvelScanner/Duplicates/Sha256.h"
#include "SorvelScanner/Duplicates/VerifiedFile.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/IdentityError.h"
#include "model/ParentFolderCache.h"
#include "platform/CancellationError.h"
#include "platform/FileError.h"
#include "platform/ParallelWork.h"
#include "platform/PathComponents.h"
#include "platform/Statx.h"
#include "platform/UnicodeText.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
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

// The keeping order with each file's creation date already read (absent: the distant future).
std::vector<DuplicateFile> rankedWithCreation(std::vector<DuplicateFile> files,
                                              const std::vector<std::optional<StatxTime>>& created) {
    struct Keyed {
        int penalty;
        std::optional<StatxTime> created;
        std::size_t length;
        std::size_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        keys.push_back(Keyed{keepingPenalty(files[i].url), created[i], characterCount(files[i].url.path), i});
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

// An open of the file proved to be the recorded regular file with a single link.
UniqueFd verified(UniqueFd fd, const DuplicateFile& file) {
    if (!fd) throw IdentityError::unavailable();
    const auto current = VerifiedFile::identityOf(fd.get());
    if (!current || *current != file.identity || !file.identity.isRegular() || file.identity.links != 1) {
        throw ReviewFailure(changedOrShared);
    }
    return fd;
}

// The file's creation date, from the same status read.
std::optional<StatxTime> verifyUnchangedAfterHashing(const DuplicateFile& file) {
    const StatxRecord status = VerifiedFile::statusAt(file.url);
    if (FileIdentity::fromStatx(status) != file.identity) throw ReviewFailure(changedDuringHashing);
    return status.born;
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

// A candidate: its recorded size and its node.
using Candidate = std::pair<int64_t, NodeID>;

// What a candidate's first block gave: a cheap key of its bytes, which files of one size share only when they begin
// alike (or, rarely, by chance), or a failure to read it.
struct FirstBlock {
    std::size_t key = 0;
    int64_t counted = 0;  // bytes reported as compared so far
    bool failed = false;  // left out, counted as skipped
};

// What the first blocks or one size bucket gave: the paths that had to be left out and, for a bucket, its groups.
struct BucketOutcome {
    std::vector<DuplicateGroup> groups;
    std::vector<std::string> skipped;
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

// A thread's share of the analysis, reusing its buffers, hash and open folder. Only the analysing thread's worker
// reports.
class HashingWorker {
public:
    HashingWorker(DuplicateProgressReporter& reporter, bool reports, std::stop_token stop)
        : reporter_(reporter), reports_(reports && reporter.active()), stop_(std::move(stop)) {}

    // Candidates are taken in node order, so that one folder's files follow one another: each is opened in the
    // folder opened for the one before. A path replaced meanwhile cannot pass for the file: the open is proved
    // against the recorded identity, and whatever goes on to a digest is opened again from its path.
    void readFirstBlock(const NodeStore& store, const Candidate& candidate, FirstBlock& block, BucketOutcome& outcome) {
        const auto& [size, id] = candidate;
        const DuplicateFile file(store.url(id), *store.identity(id));
        reporter_.startFile(file.url.path);
        if (reports_) reporter_.throttled();
        try {
            UniqueFd fd = verified(
                folders_.withParent(
                    file.url, [](int parent, const std::string& name) { return VerifiedFile::openAt(parent, name); }),
                file);
            checkCancellation(stop_);
            const auto bytes = nextChunk(buffers_.first, std::min<int64_t>(size, firstBlockSize));
            // A file that ended early is keyed as read: should it meet another, hashing it catches the change.
            const std::size_t read = VerifiedFile::read(fd.get(), bytes, file.url).count;
            count(block.counted, int64_t(read));
            block.key =
                std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), read));
            checkCancellation(stop_);
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception&) {
            outcome.skipped.push_back(file.url.path);
            block.failed = true;
            finish(block.counted, size);
        }
    }

    // Hashes the files of one size bucket that share their first block with another, then byte-verifies those
    // whose digests meet.
    void hashBucket(const NodeStore& store, std::span<const Candidate> members, std::span<FirstBlock> blocks,
                    BucketOutcome& outcome) {
        // A file whose first block no other file of its size shares cannot be a duplicate: it is done, and is
        // not counted as skipped.
        std::unordered_map<std::size_t, std::vector<std::size_t>> sharing;
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (!blocks[i].failed) sharing[blocks[i].key].push_back(i);
        std::vector<DigestBucket> byDigest;
        std::unordered_map<std::string, std::size_t> digestIndex;
        for (std::size_t i = 0; i < members.size(); ++i) {
            const auto& [size, id] = members[i];
            FirstBlock& block = blocks[i];
            if (block.failed) continue;
            const std::vector<std::size_t>& tied = sharing[block.key];
            if (tied.size() < 2) {
                finish(block.counted, size);
                continue;
            }
            if (tied.size() <= mostFilesSideBySide || size <= int64_t(sideBySideBytes / tied.size())) {
                if (tied[0] == i) compareSideBySide(store, size, members, blocks, tied, outcome);
                continue;
            }
            DuplicateFile file(store.url(id), *store.identity(id));
            reporter_.startFile(file.url.path);
            if (reports_) reporter_.throttled();
            std::string digest;
            try {
                digest = hashWhole(file, block.counted);
            } catch (const CancellationError&) {
                throw;
            } catch (const std::exception&) {
                outcome.skipped.push_back(file.url.path);
            }
            finish(block.counted, size);
            if (digest.empty()) continue;
            auto [at, inserted] = digestIndex.try_emplace(digest, byDigest.size());
            if (inserted) byDigest.push_back(DigestBucket{std::move(digest), {}});
            byDigest[at->second].files.push_back(std::move(file));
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
    // A few files that alone share their size and first block: read side by side, each byte once, compared chunk by
    // chunk and hashed once for each set of files still alike (equal bytes give equal digests). A file that parts
    // from every other is done, left out as a file of a digest no other shares; the identity read after the
    // contents answers for hashing and byte verification alike. Files alike to the end are a group, its reference
    // the first of them in path order.
    void compareSideBySide(const NodeStore& store, int64_t size, std::span<const Candidate> members,
                           std::span<FirstBlock> blocks, const std::vector<std::size_t>& tied, BucketOutcome& outcome) {
        std::vector<SideBySideReader> readers;
        readers.reserve(tied.size());
        for (const std::size_t member : tied) {
            const NodeID id = members[member].second;
            int64_t& counted = blocks[member].counted;
            readers.push_back(
                SideBySideReader{DuplicateFile(store.url(id), *store.identity(id)), &counted, counted, {}, {}, {}});
        }
        std::sort(readers.begin(), readers.end(), [](const SideBySideReader& a, const SideBySideReader& b) {
            return textBefore(a.file.url.path, b.file.url.path);
        });
        reporter_.startFile(readers.front().file.url.path);
        if (reports_) reporter_.throttled();

        const auto leave = [&](SideBySideReader& reader, bool skip) {
            if (skip) outcome.skipped.push_back(reader.file.url.path);
            reader.fd.reset();
            finish(*reader.counted, size);
        };
        // Each its share of the buffer; files that fit in it whole are read in one round, one open at a time.
        const std::size_t chunk = std::min(workerChunkSize, sideBySideBytes / readers.size());
        if (!sideBySide_) sideBySide_ = std::make_unique_for_overwrite<std::uint8_t[]>(sideBySideBytes);
        std::vector<AlikeFiles> reading(1);
        for (std::size_t i = 0; i < readers.size(); ++i) {
            readers[i].buffer = std::span(sideBySide_.get() + i * chunk, chunk);
            reading[0].readers.push_back(&readers[i]);
        }
        reading[0].hash = std::make_unique<Sha256>();
        reading[0].hash->start();
        std::vector<AlikeFiles> ended;
        for (int64_t remaining = size; remaining > 0 && !reading.empty();) {
            const std::size_t length = std::size_t(std::min<int64_t>(remaining, int64_t(chunk)));
            std::vector<AlikeFiles> next;
            for (AlikeFiles& alike : reading) {
                for (auto& part : readChunk(alike, length, int64_t(length) == remaining, leave)) {
                    if (part.readers.size() < 2) {
                        leave(*part.readers.front(), false);
                        continue;
                    }
                    (part.readers.front()->chunk.size() < length ? ended : next).push_back(std::move(part));
                }
            }
            reading = std::move(next);
            remaining -= int64_t(length);
            checkCancellation(stop_);
        }
        for (auto& alike : reading) ended.push_back(std::move(alike));

        for (AlikeFiles& alike : ended) {
            std::vector<DuplicateFile> group;
            std::vector<std::optional<StatxTime>> created;
            for (SideBySideReader* reader : alike.readers) {
                reader->fd.reset();
                try {
                    created.push_back(verifyUnchangedAfterHashing(reader->file));
                    group.push_back(reader->file);
                } catch (const std::exception&) {
                    outcome.skipped.push_back(reader->file.url.path);
                }
                finish(*reader->counted, size);
            }
            if (group.size() < 2) continue;
            std::string id = alike.hash->hex() + group.front().url.path;
            outcome.groups.push_back(DuplicateGroup{std::move(id), rankedWithCreation(std::move(group), created)});
        }
    }

    // The next `length` bytes of every file of `alike`, opened at its first chunk and closed after its `last` (a
    // file that cannot be opened or read is left, and counted as skipped), then the files split by what they read,
    // each part in path order and hashed on with its bytes.
    template <class Leave>
    std::vector<AlikeFiles> readChunk(AlikeFiles& alike, std::size_t length, bool last, const Leave& leave) {
        std::vector<AlikeFiles> parts;
        for (SideBySideReader* reader : alike.readers) {
            try {
                if (!reader->fd) reader->fd = openCandidate(reader->file);
                checkCancellation(stop_);
                reader->chunk = reader->buffer.first(
                    VerifiedFile::read(reader->fd.get(), reader->buffer.first(length), reader->file.url).count);
                if (last) reader->fd.reset();
            } catch (const CancellationError&) {
                throw;
            } catch (const std::exception&) {
                leave(*reader, true);
                continue;
            }
            const int64_t skip = std::min(int64_t(reader->chunk.size()), reader->reread);
            reader->reread -= skip;
            count(*reader->counted, int64_t(reader->chunk.size()) - skip);
            const auto same = std::find_if(parts.begin(), parts.end(), [reader](const AlikeFiles& part) {
                const auto& chunk = part.readers.front()->chunk;
                return chunk.size() == reader->chunk.size() &&
                       std::memcmp(chunk.data(), reader->chunk.data(), chunk.size()) == 0;
            });
            if (same != parts.end())
                same->readers.push_back(reader);
            else
                parts.push_back(AlikeFiles{{reader}, nullptr});
        }
        // Every part that goes on continues the digest so far: a copy for all but the first.
        for (auto& part : parts)
            if (part.readers.size() >= 2 && &part != firstLasting(parts))
                part.hash = std::make_unique<Sha256>(*alike.hash);
        if (AlikeFiles* first = firstLasting(parts)) first->hash = std::move(alike.hash);
        for (auto& part : parts)
            if (part.hash) part.hash->update(part.readers.front()->chunk);
        return parts;
    }

    static AlikeFiles* firstLasting(std::vector<AlikeFiles>& parts) {
        const auto first =
            std::find_if(parts.begin(), parts.end(), [](const AlikeFiles& part) { return part.readers.size() >= 2; });
        return first == parts.end() ? nullptr : &*first;
    }

    // From the first byte again: the first block's few bytes are read twice rather than kept, and counted once.
    std::string hashWhole(const DuplicateFile& file, int64_t& counted) {
        UniqueFd fd = openCandidate(file);
        hash_.start();
        checkCancellation(stop_);
        int64_t reread = counted;
        hashBytes(
            fd.get(), file, file.identity.size, buffers_.first, hash_,
            [this, &counted, &reread](int64_t bytes) {
                const int64_t skip = std::min(bytes, reread);
                reread -= skip;
                count(counted, bytes - skip);
            },
            stop_);
        return hash_.hex();
    }

    void count(int64_t& counted, int64_t bytes) {
        if (bytes <= 0) return;
        counted += bytes;
        reporter_.addComparedBytes(bytes);
        if (reports_) reporter_.throttled();
    }

    // Counted whole, whatever was read of it.
    void finish(int64_t& counted, int64_t size) {
        reporter_.finishFile(size - counted);
        counted = size;
        if (reports_) reporter_.throttled();
    }

    DuplicateProgressReporter& reporter_;
    const bool reports_;
    const std::stop_token stop_;
    Buffers buffers_{workerChunkSize};
    std::unique_ptr<std::uint8_t[]> sideBySide_;  // sideBySideBytes
    Sha256 hash_;
    ParentFolderCache folders_;
};

}  // namespace

bool isExcluded(std::string_view path, const PathMatcher& exclusions) { return exclusions.contains(path); }

UniqueFd openCandidate(const DuplicateFile& file) { return verified(VerifiedFile::open(file.url), file); }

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
    std::vector<std::optional<StatxTime>> created;
    created.reserve(files.size());
    for (const DuplicateFile& file : files) created.push_back(creationDate(file.url));
    return rankedWithCreation(std::move(files), created);
}

DuplicateAnalysis analyze(const NodeStore& store, const std::vector<std::string>& exclusions,
                          const ProgressFunction& progress, std::stop_token stop) {
    DuplicateProgressReporter reporter(progress, stop);
    reporter.sendNow();

    // Size pass: every regular file of the tree; candidates are kept as (size, node) until they are hashed.
    const PathMatcher excluded(exclusions);
    std::vector<Candidate> candidates;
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

    // Size buckets of two or more, largest size first (the groups' final order), ascending ids within one; their
    // members kept in place, one bucket after another, the others dropped.
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::pair<std::size_t, std::size_t>> buckets;  // first member, count
    std::size_t kept = 0;
    for (std::size_t first = 0; first < candidates.size();) {
        std::size_t end = first + 1;
        while (end < candidates.size() && candidates[end].first == candidates[first].first) ++end;
        if (end - first >= 2) {
            buckets.emplace_back(kept, end - first);
            for (std::size_t i = first; i < end; ++i) candidates[kept++] = candidates[i];
        }
        first = end;
    }
    candidates.resize(kept);
    const std::vector<Candidate>& members = candidates;

    // Work in parallel; only the analysing thread (worker 0) reports, also while it waits for the others. First
    // the first blocks, in node order and in runs of neighbours, then the buckets, each whole on one worker.
    constexpr std::size_t runLength = 256;
    std::vector<std::uint32_t> inNodeOrder(members.size());
    std::iota(inNodeOrder.begin(), inNodeOrder.end(), 0u);
    std::sort(inNodeOrder.begin(), inNodeOrder.end(),
              [&members](std::uint32_t a, std::uint32_t b) { return members[a].second < members[b].second; });
    const std::size_t runs = (members.size() + runLength - 1) / runLength;
    std::vector<FirstBlock> blocks(members.size());
    std::vector<BucketOutcome> outcomes(runs + buckets.size());
    const int threads = ParallelWork::threadCount(std::max(runs, buckets.size()), mostHashingThreads);
    std::vector<std::unique_ptr<HashingWorker>> workers(static_cast<std::size_t>(threads));
    const auto workerFor = [&](int worker) -> HashingWorker& {
        auto& state = workers[std::size_t(worker)];
        if (!state) state = std::make_unique<HashingWorker>(reporter, worker == 0, stop);
        return *state;
    };
    const auto idle = [&reporter] { reporter.throttled(); };
    const auto interval = std::chrono::milliseconds(progressInterval / 1'000'000);
    ParallelWork::forEach(
        runs, threads,
        [&](std::size_t run, int worker) {
            HashingWorker& hashing = workerFor(worker);
            const std::size_t end = std::min(members.size(), (run + 1) * runLength);
            for (std::size_t i = run * runLength; i < end; ++i) {
                const std::uint32_t member = inNodeOrder[i];
                hashing.readFirstBlock(store, members[member], blocks[member], outcomes[run]);
            }
        },
        idle, interval);
    inNodeOrder = {};
    ParallelWork::forEach(
        buckets.size(), threads,
        [&](std::size_t bucket, int worker) {
            const auto [first, count] = buckets[bucket];
            workerFor(worker).hashBucket(store, std::span(members).subspan(first, count),
                                         std::span(blocks).subspan(first, count), outcomes[runs + bucket]);
        },
        idle, interval);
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
