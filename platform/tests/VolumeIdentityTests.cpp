#include "platform/VolumeIdentity.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace sorvel {
namespace {

TEST(VolumeIdentityTest, ParsesMountInfo) {
    const std::string text =
        "36 35 98:0 /mnt1 /mnt/with\\040space rw,noatime master:1 - ext3 /dev/root rw,errors=continue\n"
        "garbage line\n"
        "37 36 0:45 / /run/media/u/USB rw,nosuid shared:7 master:9 - vfat /dev/sdb1 rw\n"
        "38 36 0:46 / /tmp/x rw - tmpfs sorvel\\134test rw\n";
    const auto mounts = VolumeIdentity::parseMountInfo(text);
    ASSERT_EQ(mounts.size(), 3u);
    EXPECT_EQ(mounts[0], (MountInfoEntry{36, 35, makedev(98, 0), "/mnt1", "/mnt/with space", "ext3", "/dev/root"}));
    EXPECT_EQ(mounts[1].fileSystemType, "vfat");
    EXPECT_EQ(mounts[1].source, "/dev/sdb1");
    EXPECT_EQ(mounts[2].source, "sorvel\\test");

    EXPECT_EQ(VolumeIdentity::mountOf(makedev(0, 45), std::nullopt, mounts)->mountID, 37u);
    EXPECT_EQ(VolumeIdentity::mountOf(0, 38, mounts)->mountPoint, "/tmp/x");
    EXPECT_FALSE(VolumeIdentity::mountOf(makedev(1, 1), std::nullopt, mounts));
    EXPECT_EQ(VolumeIdentity::fallbackIdentity(mounts[2], 0xabc, 0x1), "tmpfs:00000abc00000001:sorvel\\test");
}

TEST(VolumeIdentityTest, NeverEmptyForAMountedFileSystem) {
    const auto root = VolumeIdentity::of(AT_FDCWD, "/");
    ASSERT_TRUE(root);
    EXPECT_FALSE(root->empty());
    EXPECT_FALSE(VolumeIdentity::of(AT_FDCWD, "/no/such/place"));
    EXPECT_FALSE(VolumeIdentity::currentMounts().empty());
}

TEST(VolumeIdentityTest, TellsTwoVolumesApart) {
    if (::getuid() != 0) GTEST_SKIP() << "mounting needs root";
    std::string base = "/tmp/sorvel-volume-XXXXXX";
    ASSERT_TRUE(::mkdtemp(base.data()));
    const std::string a = base + "/a", b = base + "/b";
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    ASSERT_EQ(::mount("sorvel-a", a.c_str(), "tmpfs", 0, nullptr), 0);
    ASSERT_EQ(::mount("sorvel-b", b.c_str(), "tmpfs", 0, nullptr), 0);
    const auto first = VolumeIdentity::of(AT_FDCWD, a);
    const auto second = VolumeIdentity::of(AT_FDCWD, b);
    const auto outer = VolumeIdentity::of(AT_FDCWD, base);
    ::umount(a.c_str());
    ::umount(b.c_str());
    std::filesystem::remove_all(base);
    ASSERT_TRUE(first && second && outer);
    EXPECT_TRUE(first->starts_with("tmpfs:")) << *first;
    EXPECT_TRUE(first->ends_with(":sorvel-a")) << *first;
    EXPECT_NE(*first, *second);
    EXPECT_NE(*first, *outer);
}

}  // namespace
}  // namespace sorvel
