// Opening a recorded regular file without following links or blocking, and reading it in full chunks.
#pragma once

#include "model/FileIdentity.h"
#include "platform/FileURL.h"
#include "platform/Statx.h"
#include "platform/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sorvel::VerifiedFile {

// `url` opened read-only for reading its contents, with no link followed at any component: in one step
// where the kernel can refuse links during the whole lookup (openat2 with RESOLVE_NO_SYMLINKS), else
// through FileIdentity::withParent. The same flags as openAt. Throws IdentityError: invalidPath for the
// paths the walk refuses, unavailable when the path cannot be opened.
UniqueFd open(const FileURL& url);

// The status of the object at `url`, no link followed anywhere (a final link gives its own), in three
// system calls however deep the path. Throws IdentityError as FileIdentity::read does.
StatxRecord statusAt(const FileURL& url);
// Its identity: what FileIdentity::read gives.
FileIdentity identityAt(const FileURL& url);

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
