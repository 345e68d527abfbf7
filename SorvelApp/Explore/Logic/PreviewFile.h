// The first bytes of a file for the preview panel, read without following links anywhere in its path and
// only after proving it is a regular file.
#pragma once

#include "platform/FileURL.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sorvel {

struct PreviewFile {
    std::string bytes;  // at most the limit asked for
    std::int64_t size = 0;  // the whole file's
    bool truncated = false;

    bool operator==(const PreviewFile&) const = default;

    // Nothing for a missing entry, a link, a folder, a device or anything unreadable.
    static std::optional<PreviewFile> read(const FileURL& url, std::int64_t limit);
};

}  // namespace sorvel
