// Reading duplicate candidates through descriptors proved to be the recorded files, in reused chunk buffers.
#pragma once

#include "SorvelScanner/Duplicates/DuplicateFile.h"
#include "SorvelScanner/Duplicates/DuplicateFinder.h"
#include "SorvelScanner/Duplicates/Sha256.h"
#include "platform/Statx.h"
#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>

namespace sorvel::DuplicateFinder {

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
UniqueFd verified(UniqueFd fd, const DuplicateFile& file);

// The file's creation date, from the same status read.
std::optional<StatxTime> verifyUnchangedAfterHashing(const DuplicateFile& file);

// The reads stop at the recorded size: a file that grew is caught by the identity read afterwards.
std::span<std::uint8_t> nextChunk(std::span<std::uint8_t> buffer, int64_t remaining);

// Feeds the next `length` bytes of `fd` to `hash`, chunk by chunk, testing for a stop after each; the bytes read
// (fewer when the file ended early).
int64_t hashBytes(int fd, const DuplicateFile& file, int64_t length, std::span<std::uint8_t> buffer, Sha256& hash,
                  const ChunkFunction& chunkRead, const std::stop_token& stop);

bool equalWith(const DuplicateFile& first, const DuplicateFile& second, const std::stop_token& stop, Buffers& buffers);

}  // namespace sorvel::DuplicateFinder
