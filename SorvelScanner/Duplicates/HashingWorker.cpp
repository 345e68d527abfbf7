#include "SorvelScanner/Duplicates/HashingWorker.h"

#include "SorvelScanner/Duplicates/KeeperRanking.h"
#include "SorvelScanner/Duplicates/VerifiedFile.h"
#include "platform/CancellationError.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace sorvel::DuplicateFinder {

namespace {

// Whether the file at the path still is the one the scan recorded.
bool unchanged(const DuplicateFile& file) {
    try {
        return VerifiedFile::identityAt(file.url) == file.identity;
    } catch (const std::exception&) {
        return false;
    }
}

// A file left out of the analysis, under its reason: one that still is what the scan recorded could not be read,
// any other changed or went since the scan.
void leaveOut(const DuplicateFile& file, BucketOutcome& outcome) {
    (unchanged(file) ? outcome.unreadable : outcome.skipped).push_back(file.url.path);
}

// Byte-verifies one digest bucket into groups, recording what fails in the outcome.
void confirm(DigestBucket& bucket, const std::stop_token& stop, Buffers& buffers, BucketOutcome& outcome) {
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
        if (!unchanged(reference)) {
            outcome.skipped.push_back(reference.url.path);
            remaining = std::move(rest);
            continue;
        }
        std::vector<DuplicateFile> group{reference};
        // A comparison fails for either file: the one that changed is the one left out.
        bool referenceChanged = false;
        for (auto& other : rest) {
            if (referenceChanged) {
                remaining.push_back(std::move(other));
                continue;
            }
            try {
                if (equalWith(reference, other, stop, buffers)) {
                    group.push_back(std::move(other));
                } else {
                    remaining.push_back(std::move(other));
                }
            } catch (const CancellationError&) {
                throw;
            } catch (const std::exception&) {
                referenceChanged = !unchanged(reference);
                if (referenceChanged)
                    remaining.push_back(std::move(other));
                else
                    leaveOut(other, outcome);
            }
        }
        if (referenceChanged) {
            outcome.skipped.push_back(reference.url.path);
            remaining.insert(remaining.end(), std::make_move_iterator(group.begin() + 1),
                             std::make_move_iterator(group.end()));
            std::stable_sort(remaining.begin(), remaining.end(), [](const DuplicateFile& a, const DuplicateFile& b) {
                return UnicodeText::nfc(a.url.path) < UnicodeText::nfc(b.url.path);
            });
            continue;
        }
        if (group.size() >= 2) {
            outcome.groups.push_back(
                DuplicateGroup{bucket.digest + reference.url.path, rankedForKeeping(std::move(group))});
        }
    }
}

}  // namespace

void HashingWorker::readFirstBlock(const NodeStore& store, const Candidate& candidate, FirstBlock& block,
                                   BucketOutcome& outcome) {
    const auto& [size, id] = candidate;
    const DuplicateFile file(store.url(id), *store.identity(id));
    reporter_.startFile(file.url.path);
    if (reports_) reporter_.throttled();
    try {
        UniqueFd fd = verified(
            folders_.withParent(file.url,
                                [](int parent, const std::string& name) { return VerifiedFile::openAt(parent, name); }),
            file);
        checkCancellation(stop_);
        const auto bytes = nextChunk(buffers_.first, std::min<int64_t>(size, firstBlockSize));
        // A file that ended early is keyed as read: should it meet another, hashing it catches the change.
        const std::size_t read = VerifiedFile::read(fd.get(), bytes, file.url).count;
        count(block.counted, int64_t(read));
        block.key = std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), read));
        checkCancellation(stop_);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        leaveOut(file, outcome);
        block.failed = true;
        finish(block.counted, size);
    }
}

void HashingWorker::hashBucket(const NodeStore& store, std::span<const Candidate> members, std::span<FirstBlock> blocks,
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
            leaveOut(file, outcome);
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
                leaveOut(file, outcome);
                return true;
            }
        });
        if (bucket.files.size() >= 2) confirm(bucket, stop_, buffers_, outcome);
    }
}

void HashingWorker::compareSideBySide(const NodeStore& store, int64_t size, std::span<const Candidate> members,
                                      std::span<FirstBlock> blocks, const std::vector<std::size_t>& tied,
                                      BucketOutcome& outcome) {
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
        if (skip) leaveOut(reader.file, outcome);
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
                leaveOut(reader->file, outcome);
            }
            finish(*reader->counted, size);
        }
        if (group.size() < 2) continue;
        std::string id = alike.hash->hex() + group.front().url.path;
        outcome.groups.push_back(DuplicateGroup{std::move(id), rankedWithCreation(std::move(group), created)});
    }
}

template <class Leave>
std::vector<AlikeFiles> HashingWorker::readChunk(AlikeFiles& alike, std::size_t length, bool last, const Leave& leave) {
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
        if (part.readers.size() >= 2 && &part != firstLasting(parts)) part.hash = std::make_unique<Sha256>(*alike.hash);
    if (AlikeFiles* first = firstLasting(parts)) first->hash = std::move(alike.hash);
    for (auto& part : parts)
        if (part.hash) part.hash->update(part.readers.front()->chunk);
    return parts;
}

AlikeFiles* HashingWorker::firstLasting(std::vector<AlikeFiles>& parts) {
    const auto first =
        std::find_if(parts.begin(), parts.end(), [](const AlikeFiles& part) { return part.readers.size() >= 2; });
    return first == parts.end() ? nullptr : &*first;
}

std::string HashingWorker::hashWhole(const DuplicateFile& file, int64_t& counted) {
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

void HashingWorker::count(int64_t& counted, int64_t bytes) {
    if (bytes <= 0) return;
    counted += bytes;
    reporter_.addComparedBytes(bytes);
    if (reports_) reporter_.throttled();
}

void HashingWorker::finish(int64_t& counted, int64_t size) {
    reporter_.finishFile(size - counted);
    counted = size;
    if (reports_) reporter_.throttled();
}

}  // namespace sorvel::DuplicateFinder
