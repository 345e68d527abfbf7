// Opening a recorded regular file without following links or blocking, and reading it in full chunks.
#pragma once

#include "model/FileIdentity.h"
#include "platform/FileURL.h"
#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sorvel::VerifiedFile {

// `name` in the open directory `parentFd`, read-only, never through a link, never waiting on a FIFO
// or a device, never becoming a controlling terminal. Invalid when the open fails.
UniqueFd openAt(int parentFd, const std::string& name);

// The identity of the open descriptor itself; nothing when it cannot be read.
std::optional<FileIdentity> identityOf(int fd);

struct ReadResult {
    std::size_t count = 0;
    bool reachedEnd = false;  // the file ended before the buffer was full
};

// Fills `buffer` from `fd`, going on after short reads and interruptions, until it is full or the file
// ends. Throws FileError (naming `url`) when a read fails.
ReadResult read(int fd, std::span<std::uint8_t> buffer, const FileURL& url);

}  // namespace sorvel::VerifiedFile
