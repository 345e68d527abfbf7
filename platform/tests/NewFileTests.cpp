#include "platform/NewFile.h"
#include "platform/UniqueFd.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> result;
    for (const auto& entry : fs::directory_iterator(folder)) result.push_back(entry.path().filename().string());
    std::sort(result.begin(), result.end());
    return result;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Both ways of publishing: the unnamed file, and the named one of file systems without it.
class NewFileTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        previousUmask = ::umask(022);
        folder = UniqueFd(::open(scratch.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(folder);
    }
    void TearDown() override { ::umask(previousUmask); }

    void write(const std::string& name, std::string_view bytes, NewFileOptions options = {}) {
        options.unnamedFirst = GetParam();
        writeNewFile(folder.get(), name, bytes, options);
    }
    NewFileError::Stage failure(const std::string& name, NewFileOptions options = {}) {
        try {
            write(name, "new", std::move(options));
        } catch (const NewFileError& error) {
            return error.stage();
        }
        ADD_FAILURE() << "no failure for " << name;
        return NewFileError::Stage::creating;
    }

    testing::ScratchFolder scratch;
    UniqueFd folder;
    mode_t previousUmask = 022;
};

TEST_P(NewFileTest, PublishesTheWholeFileOwnerOnlyAndNothingBesideIt) {
    const std::string big(1 << 20, 'r');
    write("report.json", big);
    write("empty.json", "");
    EXPECT_EQ(contents(scratch / "report.json"), big);
    EXPECT_EQ(contents(scratch / "empty.json"), "");
    struct stat status {};
    ASSERT_EQ(::stat((scratch / "report.json").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(names(scratch.path()), (std::vector<std::string>{"empty.json", "report.json"}));
}

TEST_P(NewFileTest, NeverReplacesWhatHasTheName) {
    // A file, a folder, a link and a broken link: each stays as it was, and nothing is left beside them.
    scratch.file("file", "keep");
    scratch.folder("folder");
    fs::create_symlink(scratch / "file", scratch / "link");
    fs::create_symlink(scratch / "missing", scratch / "broken");
    for (const std::string name : {"file", "folder", "link", "broken"}) {
        struct stat before {};
        ASSERT_EQ(::lstat((scratch / name).c_str(), &before), 0);
        EXPECT_EQ(failure(name), NewFileError::Stage::exists) << name;
        struct stat after {};
        ASSERT_EQ(::lstat((scratch / name).c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << name;
    }
    EXPECT_EQ(contents(scratch / "file"), "keep");
    EXPECT_EQ(names(scratch.path()), (std::vector<std::string>{"broken", "file", "folder", "link"}));
}

TEST_P(NewFileTest, AFullDiskOrAShortWriteLeavesNoFile) {
    const auto fullDisk = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    int calls = 0;
    const auto stallsAfterSomeBytes = [&calls](int fd, const void* bytes, std::size_t) -> ssize_t {
        return ++calls == 1 ? ::write(fd, bytes, 1) : 0;
    };
    EXPECT_EQ(failure("report.json", {.write = fullDisk}), NewFileError::Stage::writing);
    EXPECT_EQ(failure("report.json", {.write = stallsAfterSomeBytes}), NewFileError::Stage::writing);
    EXPECT_EQ(names(scratch.path()), std::vector<std::string>{});
}

TEST_P(NewFileTest, ANameThatIsNotOneEntryIsRefused) {
    scratch.folder("inner");
    for (const std::string name : {"", ".", "..", "inner/report.json"}) {
        EXPECT_EQ(failure(name), NewFileError::Stage::creating) << name;
    }
    EXPECT_EQ(names(scratch.path()), std::vector<std::string>{"inner"});
    EXPECT_EQ(names(scratch / "inner"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ways, NewFileTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

}  // namespace
}  // namespace sorvel
