// A real folder under the system's temporary directory for one test, removed with everything in it afterwards,
// and the writing of fixture files into it.
#pragma once

#include "platform/FileURL.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sorvel::testing {

// Writes `contents` to `path`, creating the folders above it; answers the path. Throws when it cannot write.
inline std::string writeFile(const std::string& path, std::string_view contents) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

// Writes `contents` over the start of the file at `path` in place, at its size, then puts its access and
// modification times back: an edit as cp -p, tar, rsync -t or touch -r leave it. Throws when it cannot.
inline void rewriteKeepingTimes(const std::string& path, std::string_view contents) {
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0 || static_cast<size_t>(before.st_size) != contents.size())
        throw std::runtime_error("not a file of that size: " + path);
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.close();
    const timespec times[2] = {before.st_atim, before.st_mtim};
    if (!out || ::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("cannot rewrite " + path);
}

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvel-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        // The real path: the code under test walks it without following links.
        path_ = std::filesystem::canonical(pattern).string();
    }
    ~ScratchFolder() {
        std::error_code ignored;
        // A test may have taken the folder's own permissions away.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }
    FileURL url(std::string_view relative, bool directory = false) const {
        return FileURL(*this / relative, directory);
    }

    // A file with `contents`, its folders created; answers its path.
    std::string file(std::string_view relative, std::string_view contents = {}) const {
        return writeFile(*this / relative, contents);
    }
    std::string folder(std::string_view relative) const {
        const std::string full = *this / relative;
        std::filesystem::create_directories(full);
        return full;
    }
    // A symbolic link at `relative` that points at `target`, its folders created.
    std::string symlink(std::string_view target, std::string_view relative) const {
        const std::string full = *this / relative;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::filesystem::create_symlink(std::string(target), full);
        return full;
    }
    // A file of `size` bytes that holds no data blocks.
    std::string sparse(std::string_view relative, off_t size) const {
        const std::string full = file(relative);
        if (::truncate(full.c_str(), size) != 0) throw std::runtime_error("truncate failed");
        return full;
    }

private:
    std::string path_;
};

// Descriptors this process has open, to show that a call closes what it opened.
inline std::size_t openDescriptorCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

}  // namespace sorvel::testing
