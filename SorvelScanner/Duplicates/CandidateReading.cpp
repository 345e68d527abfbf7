#include "SorvelScanner/Duplicates/CandidateReading.h"

#include "SorvelScanner/Duplicates/VerifiedFile.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/IdentityError.h"
#include "platform/CancellationError.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace sorvel::DuplicateFinder {

namespace {

constexpr const char* changedOrShared = "A duplicate candidate changed or shares its inode.";
constexpr const char* changedDuringHashing = "File changed during hashing.";
constexpr const char* changedDuringVerification = "File changed during byte verification.";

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

}  // namespace

UniqueFd verified(UniqueFd fd, const DuplicateFile& file) {
    if (!fd) throw IdentityError::unavailable();
    const auto current = VerifiedFile::identityOf(fd.get());
    if (!current || *current != file.identity || !file.identity.isRegular() || file.identity.links != 1) {
        throw ReviewFailure(changedOrShared);
    }
    return fd;
}

std::optional<StatxTime> verifyUnchangedAfterHashing(const DuplicateFile& file) {
    const StatxRecord status = VerifiedFile::statusAt(file.url);
    if (FileIdentity::fromStatx(status) != file.identity) throw ReviewFailure(changedDuringHashing);
    return status.born;
}

std::span<std::uint8_t> nextChunk(std::span<std::uint8_t> buffer, int64_t remaining) {
    return buffer.first(std::size_t(std::clamp<int64_t>(remaining, 0, int64_t(buffer.size()))));
}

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

}  // namespace sorvel::DuplicateFinder
