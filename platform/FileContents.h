// Whole-file reads of small stored files, bounded and without following a link at the file itself.
#pragma once

#include "FileURL.h"

#include <cstddef>
#include <optional>
#include <string>

namespace sorvel::FileContents {

// The bytes of the regular file at `url`; nothing when no file is there (ENOENT, or a parent that is not a
// folder). Throws FileError when it cannot be read, is not a regular file (a link, a folder, a device) or
// holds more than `maxBytes`.
std::optional<std::string> readIfPresent(const FileURL& url, std::size_t maxBytes = 64u << 20);

// The bytes of the file `name` in the open folder `folder`, read to its end however large it says it is (a
// /proc/<pid> file, say): nothing, with errno set, when it cannot be opened or read or holds more than `maxBytes`
// (EFBIG).
std::optional<std::string> readAt(int folder, const char* name, std::size_t maxBytes);

}  // namespace sorvel::FileContents
