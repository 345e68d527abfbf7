#include "platform/DirectoryStream.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace sorvel {
namespace {

using testing::ScratchFolder;
using testing::writeFile;

std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

class DirectoryStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(folder.path() + "/b.txt", "b");
        writeFile(folder.path() + "/.hidden", "h");
        ASSERT_EQ(::mkdir((folder.path() + "/a").c_str(), 0700), 0);
    }
    UniqueFd open(int flags = O_RDONLY | O_DIRECTORY) const {
        return UniqueFd(::open(folder.path().c_str(), flags | O_CLOEXEC));
    }

    ScratchFolder folder;
    const std::vector<std::string> expected{".hidden", "a", "b.txt"};
};

// Every way in lists the same entries, "." and ".." never among them.
TEST_F(DirectoryStreamTest, ListsEveryEntryButDotAndDotDot) {
    EXPECT_EQ(sorted(listDirectory(folder.path()).names), expected);
    const UniqueFd kept = open();
    EXPECT_EQ(sorted(listDirectory(kept.get()).names), expected);

    DirectoryStream stream(open());
    std::vector<std::string> names;
    bool directoryTyped = false;
    while (const dirent* entry = stream.next()) {
        names.emplace_back(entry->d_name);
        if (names.back() == "a") directoryTyped = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
    }
    EXPECT_EQ(stream.error(), 0);
    EXPECT_EQ(sorted(names), expected);
    EXPECT_TRUE(directoryTyped);
    stream.close();
    EXPECT_EQ(stream.error(), 0);
    EXPECT_EQ(stream.next(), nullptr);

    const auto empty = listDirectory(folder.path() + "/a");
    EXPECT_TRUE(empty.complete());
    EXPECT_TRUE(empty.names.empty());
}

// A taken descriptor is the stream's own, so calls relative to it reach the folder listed; a lent one stays the
// caller's and is listed from its start even when it was read before.
TEST_F(DirectoryStreamTest, TakesOrLendsTheFolderDescriptor) {
    UniqueFd taken = open();
    const int number = taken.get();
    {
        DirectoryStream stream(std::move(taken));
        EXPECT_EQ(stream.descriptor(), number);
    }
    EXPECT_EQ(::fcntl(number, F_GETFD), -1);  // closed with the stream

    const UniqueFd lent = open();
    while (DirectoryStream(lent.get()).next()) break;
    EXPECT_EQ(sorted(listDirectory(lent.get()).names), expected);
    EXPECT_EQ(sorted(listDirectory(lent.get()).names), expected);
    EXPECT_NE(::fcntl(lent.get(), F_GETFD), -1);
}

// A folder that cannot be opened and one that cannot be read are both reported with the system's reason.
TEST_F(DirectoryStreamTest, ReportsTheFailureThatStoppedTheListing) {
    const auto missing = listDirectory(folder.path() + "/missing");
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_FALSE(missing.complete());

    DirectoryStream file(UniqueFd(::open((folder.path() + "/b.txt").c_str(), O_RDONLY | O_CLOEXEC)));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.error(), ENOTDIR);
    EXPECT_EQ(file.next(), nullptr);
    EXPECT_EQ(DirectoryStream(UniqueFd()).error(), EBADF);
    EXPECT_EQ(listDirectory(-1).error, EBADF);

    // A path-only descriptor opens as a stream but cannot be read: the read's failure, not an empty folder.
    DirectoryStream unreadable(open(O_PATH | O_DIRECTORY));
    ASSERT_TRUE(unreadable.isOpen());
    EXPECT_EQ(unreadable.next(), nullptr);
    EXPECT_EQ(unreadable.error(), EBADF);
}

}  // namespace
}  // namespace sorvel
