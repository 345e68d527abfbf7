#include "platform/Statx.h"
#include "platform/UniqueFd.h"
#include "platform/tests/StatCommand.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

using sorvel::StatxRecord;
using sorvel::UniqueFd;
using sorvel::testing::statCommand;
namespace Statx = sorvel::Statx;

namespace {

class StatxFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "statx-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    std::string root;
};

TEST_F(StatxFolder, AgreesWithStatCommandFieldByField) {
    const std::string link = root + "/link";
    ASSERT_EQ(::symlink("/etc/passwd", link.c_str()), 0);
    for (const std::string& path :
         {std::string("/etc/passwd"), std::string("/usr/bin/ls"), std::string("/usr"), link, std::string("/")}) {
        SCOPED_TRACE(path);
        int error = -1;
        auto record = Statx::at(AT_FDCWD, path, &error);
        ASSERT_TRUE(record);
        EXPECT_EQ(error, 0);

        std::istringstream fields(statCommand("%d %Hd %Ld %i %f %u %g %h %s %b %B %.9Y %.9Z %W", path));
        uint64_t device = 0, major = 0, minor = 0, inode = 0, uid = 0, gid = 0, links = 0, size = 0, blocks = 0,
                 blockUnit = 0;
        std::string mode, modified, changed, born;
        fields >> device >> major >> minor >> inode >> std::hex >> mode >> std::dec >> uid >> gid >> links >> size >>
            blocks >> blockUnit >> modified >> changed >> born;
        ASSERT_FALSE(fields.fail());

        // stat's %d is st_dev in decimal: the same number makedev builds from statx's major and minor.
        EXPECT_EQ(record->device, device);
        EXPECT_EQ(record->device, makedev(major, minor));
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(record->device, static_cast<uint64_t>(st.st_dev));

        EXPECT_EQ(record->inode, inode);
        EXPECT_EQ(record->mode, std::stoul(mode, nullptr, 16));
        EXPECT_EQ(record->uid, uid);
        EXPECT_EQ(record->gid, gid);
        EXPECT_EQ(record->nlink, links);
        EXPECT_EQ(record->size, size);
        EXPECT_EQ(record->blocks * 512, blocks * blockUnit);
        char nanos[16];
        std::snprintf(nanos, sizeof nanos, "%09u", record->modified.nanoseconds);
        EXPECT_EQ(std::to_string(record->modified.seconds) + "." + nanos, modified);
        std::snprintf(nanos, sizeof nanos, "%09u", record->changed.nanoseconds);
        EXPECT_EQ(std::to_string(record->changed.seconds) + "." + nanos, changed);
        if (record->born) {
            EXPECT_EQ(std::to_string(record->born->seconds), born);
        }
    }
}

TEST_F(StatxFolder, NeverFollowsTheFinalLink) {
    const std::string link = root + "/link";
    ASSERT_EQ(::symlink("target-text", link.c_str()), 0);
    auto record = Statx::at(AT_FDCWD, link);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isSymbolicLink());
    EXPECT_FALSE(record->isRegular());
    EXPECT_EQ(record->size, std::string("target-text").size());
}

TEST_F(StatxFolder, ReadsRelativeToADirectoryAndADescriptor) {
    ASSERT_EQ(::mkdir((root + "/sub").c_str(), 0755), 0);
    UniqueFd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(dir);
    auto relative = Statx::at(dir.get(), "sub");
    auto absolute = Statx::at(AT_FDCWD, root + "/sub");
    ASSERT_TRUE(relative && absolute);
    EXPECT_TRUE(relative->isDirectory());
    EXPECT_EQ(relative->inode, absolute->inode);
    EXPECT_EQ(relative->device, absolute->device);

    auto self = Statx::of(dir.get());
    auto byPath = Statx::at(AT_FDCWD, root);
    ASSERT_TRUE(self && byPath);
    EXPECT_EQ(self->inode, byPath->inode);
    EXPECT_EQ(Statx::ofOrThrow(dir.get()).inode, byPath->inode);
}

TEST_F(StatxFolder, ReportsTheErrorNumber) {
    ASSERT_EQ(::close(::open((root + "/file").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644)), 0);
    struct Case {
        std::string path;
        int error;
    };
    for (const Case& c : {Case{root + "/missing", ENOENT}, Case{root + "/file/below", ENOTDIR}}) {
        int error = 0;
        EXPECT_FALSE(Statx::at(AT_FDCWD, c.path, &error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
        try {
            Statx::atOrThrow(AT_FDCWD, c.path);
            ADD_FAILURE() << "no exception for " << c.path;
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code().value(), c.error);
        }
    }
    int error = 0;
    EXPECT_FALSE(Statx::of(-1, &error));
    EXPECT_EQ(error, EBADF);
    EXPECT_THROW(Statx::ofOrThrow(-1), std::system_error);
}

TEST(Statx, RecognisesMountRootsAndMountIDs) {
    auto root = Statx::at(AT_FDCWD, "/");
    auto proc = Statx::at(AT_FDCWD, "/proc");
    auto etc = Statx::at(AT_FDCWD, "/etc");
    ASSERT_TRUE(root && proc && etc);
    if (!(root->attributesMask & STATX_ATTR_MOUNT_ROOT)) GTEST_SKIP() << "kernel reports no mount roots";
    EXPECT_TRUE(root->isMountRoot());
    EXPECT_FALSE(etc->isMountRoot());
    if (::access("/proc/self", F_OK) == 0) {
        EXPECT_TRUE(proc->isMountRoot());
        EXPECT_NE(proc->device, root->device);
        if (root->mountID && proc->mountID) {
            EXPECT_NE(*proc->mountID, *root->mountID);
            EXPECT_EQ(*etc->mountID, *root->mountID);
        }
    }
}

TEST(UniqueFd, ClosesOnceAndMovesOwnership) {
    int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(raw, 0);
    {
        UniqueFd first(raw);
        UniqueFd second(std::move(first));
        EXPECT_FALSE(first.valid());
        EXPECT_EQ(second.get(), raw);
        UniqueFd third;
        third = std::move(second);
        EXPECT_EQ(third.get(), raw);
        EXPECT_EQ(::fcntl(raw, F_GETFD), FD_CLOEXEC);
    }
    EXPECT_EQ(::fcntl(raw, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);

    UniqueFd kept(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    int released = kept.release();
    EXPECT_FALSE(kept);
    EXPECT_EQ(::fcntl(released, F_GETFD), FD_CLOEXEC);
    ::close(released);
}

}  // namespace
