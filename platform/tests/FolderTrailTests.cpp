#include "platform/FolderTrail.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace sorvel {
namespace {

using testing::ScratchFolder;

std::size_t trailTestDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

ino_t trailTestInodeOf(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 ? status.st_ino : 0;
}

ino_t trailTestInodeAt(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Down a chain of six folders and back with two descriptors allowed: never more open, each folder on the way back
// the one it was, and a folder moved out from under the walk found at the return to the one it left.
TEST(FolderTrailTest, KeepsItsBudgetAndKnowsEachFolderAgain) {
    for (const bool move : {false, true}) {
        SCOPED_TRACE(move ? "level 3 moved away" : "unchanged");
        ScratchFolder t;
        std::vector<std::string> paths;  // of the six levels
        std::string path = t.path();
        for (int level = 1; level <= 6; ++level) paths.push_back(path += "/" + std::to_string(level));
        std::filesystem::create_directories(paths.back());

        const std::size_t before = trailTestDescriptors();
        FolderTrail trail(2);
        UniqueFd top(::open(t.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        for (int level = 1; level <= 6; ++level) {
            const int parent = trail.empty() ? top.get() : trail.innermost();
            trail.enter(UniqueFd(::openat(parent, std::to_string(level).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
            EXPECT_EQ(trailTestInodeOf(trail.innermost()), trailTestInodeAt(paths[static_cast<size_t>(level - 1)]));
            EXPECT_LE(trailTestDescriptors(), before + 1 + 2);  // the top and the trail's two
        }
        std::vector<ino_t> inodes;
        for (const std::string& level : paths) inodes.push_back(trailTestInodeAt(level));
        if (move) {
            ASSERT_EQ(std::rename(paths[2].c_str(), (t / "moved").c_str()), 0);
        }

        for (int level = 6; level > 1; --level) {
            const bool back = trail.leave();
            if (move && level == 3) {
                EXPECT_FALSE(back);
                EXPECT_EQ(errno, ESTALE);
                break;
            }
            ASSERT_TRUE(back) << level;
            EXPECT_EQ(trail.depth(), static_cast<size_t>(level - 1));
            EXPECT_EQ(trailTestInodeOf(trail.innermost()), inodes[static_cast<size_t>(level - 2)]);
            EXPECT_LE(trailTestDescriptors(), before + 1 + 2);
        }
    }
}

}  // namespace
}  // namespace sorvel
