// A real folder under the system's temporary directory for one test, removed with everything in it.
#pragma once

#include "model/tests/WriteFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sorvel::testing {

class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvel-dups-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        // The canonical path: scans and identities walk it without following links.
        path_ = std::filesystem::canonical(pattern).string();
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

    // Writes `contents` to the relative path, creating its folders.
    std::string write(std::string_view relative, std::string_view contents) const {
        return writeFile(*this / relative, contents);
    }

    // A file of `size` bytes that holds no data blocks.
    std::string sparse(std::string_view relative, off_t size) const {
        const std::string full = write(relative, "");
        if (::truncate(full.c_str(), size) != 0) throw std::runtime_error("truncate failed");
        return full;
    }

private:
    std::string path_;
};

}  // namespace sorvel::testing
