#include "platform/MountTableWatcher.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace sorvel {
namespace {

// Counts the watcher's reports and lets the test wait for the next one.
struct Reports {
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;

    void add() {
        std::lock_guard lock(mutex);
        ++count;
        arrived.notify_all();
    }
    bool waitBeyond(int seen) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(20), [&] { return count > seen; });
    }
};

TEST(MountTableWatcherTest, ReportsAMountAndItsUnmount) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a scratch file system";
    testing::ScratchFolder scratch;
    const std::string point = scratch.folder("point");
    Reports reports;
    MountTableWatcher watcher([&] { reports.add(); });
    ASSERT_TRUE(watcher.watching());

    ASSERT_EQ(::mount("sorveltest", point.c_str(), "tmpfs", 0, "size=1m"), 0);
    const bool mounted = reports.waitBeyond(0);
    int seen = 0;
    {
        std::lock_guard lock(reports.mutex);
        seen = reports.count;
    }
    ::umount2(point.c_str(), MNT_DETACH);
    EXPECT_TRUE(mounted);
    EXPECT_TRUE(reports.waitBeyond(seen));
}

TEST(MountTableWatcherTest, WithoutATableNothingIsWatched) {
    MountTableWatcher watcher([] { FAIL() << "no table, no reports"; }, "/nonexistent/mountinfo");
    EXPECT_FALSE(watcher.watching());
}

}  // namespace
}  // namespace sorvel
