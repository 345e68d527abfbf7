// Temporary folders, a fake home and golden files for the history and data folder tests.
#pragma once

#include "platform/FoundationJson.h"
#include "platform/tests/SourceFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace sorvel::testing {

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards, with HOME pointed at it for the test's length.
class TemporaryHomeTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sorvel-data-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        if (const char* home = std::getenv("HOME")) previousHome = home;
        ::setenv("HOME", root.c_str(), 1);
    }
    void TearDown() override {
        if (previousHome)
            ::setenv("HOME", previousHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        std::error_code ignored;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }

    static std::string readBytes(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void writeBytes(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    fs::path root;
    std::optional<std::string> previousHome;
};

// The checked-in golden file `name`, byte for byte.
inline std::string goldenFile(const std::string& name) {
    const fs::path folder = testing::sourceFolder() / "model" / "tests" / "golden";
    std::ifstream in(folder / name, std::ios::binary);
    EXPECT_TRUE(in.good()) << (folder / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::chrono::system_clock::time_point referenceDate(double seconds) {
    return FoundationJson::fromReferenceDate(seconds);
}

}  // namespace sorvel::testing
