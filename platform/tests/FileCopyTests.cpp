#include "platform/FileCopy.h"
#include "platform/FileError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

class FileCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "file-copy-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    FileURL at(const std::string& relative) const { return FileURL((root / relative).string()); }
    static void write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> names(const fs::path& folder) const {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(folder)) result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

    fs::path root;
};

TEST_F(FileCopyTest, FilesKeepContentModeTimesAndAttributes) {
    const fs::path source = root / "source.bin";
    std::string content(300000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    write(source, content);
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    const struct timespec times[2] = {{1000000000, 5}, {1200000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    const bool attributes = ::setxattr(source.c_str(), "user.sorvel.test", "value", 5, 0) == 0;

    FileCopy::copyItem(at("source.bin"), at("copy.bin"));
    EXPECT_EQ(read(root / "copy.bin"), content);
    struct stat status {};
    ASSERT_EQ(::stat((root / "copy.bin").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(status.st_mtim.tv_sec, 1200000000);
    EXPECT_EQ(status.st_mtim.tv_nsec, 123456789);
    if (attributes) {
        char value[16] = {};
        EXPECT_EQ(::getxattr((root / "copy.bin").c_str(), "user.sorvel.test", value, sizeof value), 5);
        EXPECT_STREQ(value, "value");
    }
    EXPECT_EQ(names(root), (std::vector<std::string>{"copy.bin", "source.bin"}));
}

TEST_F(FileCopyTest, TreesAreCopiedWithLinksAsLinks) {
    write(root / "tree" / "a" / "b" / "deep.txt", "deep");
    write(root / "tree" / "top.txt", "top");
    fs::create_symlink("../top.txt", root / "tree" / "a" / "up");
    fs::create_symlink("/nonexistent/target", root / "tree" / "dangling");
    fs::create_directory(root / "tree" / "empty");
    fs::create_symlink(root / "tree", root / "link-to-tree");

    FileCopy::copyItem(at("tree"), at("copy"));
    EXPECT_EQ(read(root / "copy" / "a" / "b" / "deep.txt"), "deep");
    EXPECT_EQ(read(root / "copy" / "top.txt"), "top");
    EXPECT_EQ(fs::read_symlink(root / "copy" / "a" / "up"), "../top.txt");
    EXPECT_EQ(fs::read_symlink(root / "copy" / "dangling"), "/nonexistent/target");
    EXPECT_TRUE(fs::is_directory(root / "copy" / "empty"));

    // A link at the top is copied as the link, not as the tree it names.
    FileCopy::copyItem(at("link-to-tree"), at("copied-link"));
    ASSERT_TRUE(fs::is_symlink(root / "copied-link"));
    EXPECT_EQ(fs::read_symlink(root / "copied-link"), root / "tree");
}

TEST_F(FileCopyTest, NeverReplacesAndLeavesNothingHalfDone) {
    write(root / "source.txt", "new");
    write(root / "existing.txt", "old");
    try {
        FileCopy::copyItem(at("source.txt"), at("existing.txt"));
        ADD_FAILURE();
    } catch (const FileError& error) {
        EXPECT_EQ(error.systemError(), EEXIST);
    }
    EXPECT_EQ(read(root / "existing.txt"), "old");

    write(root / "tree" / "fine.txt", "f");
    ASSERT_EQ(::mkfifo((root / "tree" / "pipe").c_str(), 0600), 0);
    EXPECT_THROW(FileCopy::copyItem(at("tree"), at("copy")), FileError);
    EXPECT_EQ(names(root), (std::vector<std::string>{"existing.txt", "source.txt", "tree"}));
    EXPECT_THROW(FileCopy::copyItem(at("absent"), at("copy")), FileError);
}

}  // namespace
}  // namespace sorvel
