// A real folder under the system's temporary directory for one test, removed with everything in it.
#pragma once

#include "model/tests/WriteFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sorvel::testing {

class TestFolder {
public:
    TestFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvel-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        // The real path: the code under test walks it without following links.
        path_ = std::filesystem::canonical(pattern).string();
    }
    ~TestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view relative) const { return path_ + "/" + std::string(relative); }

    std::string folder(std::string_view relative) const {
        const std::string full = *this / relative;
        std::filesystem::create_directories(full);
        return full;
    }
    std::string file(std::string_view relative, std::string_view contents = {}) const {
        return writeFile(*this / relative, contents);
    }
    std::string link(std::string_view relative, std::string_view target) const {
        const std::string full = *this / relative;
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::filesystem::create_symlink(std::string(target), full);
        return full;
    }

private:
    std::string path_;
};

}  // namespace sorvel::testing
