// A file location: the path as raw bytes, plus the directory mark a URL carries.
#pragma once

#include <string>
#include <string_view>

namespace sorvel {

struct FileURL {
    std::string path;  // bytes as the file system has them; never re-encoded
    bool isDirectory = false;

    FileURL() = default;
    explicit FileURL(std::string p, bool directory = false) : path(std::move(p)), isDirectory(directory) {}

    // The last component ("" for "/" or an empty path); trailing slashes ignored.
    std::string lastPathComponent() const;
    // This path with one component appended, a single "/" between them.
    FileURL appending(std::string_view component, bool directory = false) const;
    // The parent location ("/" for a top-level entry), marked as a directory.
    FileURL deletingLastPathComponent() const;
    // Extension after the last "." of the last component; "" when none.
    std::string pathExtension() const;

    bool operator==(const FileURL&) const = default;
};

}  // namespace sorvel
