// The checkout a test was built from, for the files checked in beside the tests (golden documents, real trees).
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace sorvel::testing {

// SORVEL_SOURCE_DIR when set (CTest sets it); otherwise the nearest folder above the test program that holds the
// project, as build folders lie inside the checkout; empty when neither is found.
inline std::filesystem::path sourceFolder() {
    namespace fs = std::filesystem;
    if (const char* source = std::getenv("SORVEL_SOURCE_DIR"); source && *source) return source;
    std::error_code error;
    fs::path folder = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    while (folder.has_relative_path()) {
        folder = folder.parent_path();
        if (fs::exists(folder / "SorvelScanner" / "CMakeLists.txt", error) && fs::exists(folder / "CMakeLists.txt"))
            return folder;
    }
    return {};
}

}  // namespace sorvel::testing
