#include "SorvelApp/Toolkit/QtBackgroundRunner.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "platform/BackgroundPriority.h"

#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace sorvel {
namespace {

// Qt scales large images for a painting on its global pool and waits for them: a long job of the application must
// not stand in that queue, and it runs behind the interface thread.
TEST(QtBackgroundRunner, RunsJobsLoweredOnAPoolOtherThanQtsGlobalOne) {
    std::mutex mutex;
    std::condition_variable done;
    bool ran = false;
    bool onGlobalPool = true;
    int nice = 0;
    qtBackgroundRunner()([&] {
        const std::lock_guard lock(mutex);
        onGlobalPool = QThreadPool::globalInstance()->contains(QThread::currentThread());
        nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        ran = true;
        done.notify_all();
    });
    std::unique_lock lock(mutex);
    ASSERT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return ran; }));
    EXPECT_FALSE(onGlobalPool);
    EXPECT_EQ(nice,
              std::min(getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())) + BackgroundPriority::niceSteps, 19));
}

}  // namespace
}  // namespace sorvel
