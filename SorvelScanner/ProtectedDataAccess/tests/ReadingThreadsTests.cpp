#include "SorvelScanner/ProtectedDataAccess/ReadingThreads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>

namespace sorvel {
namespace {

using namespace std::chrono_literals;

// Runs a read that reports the thread it ran on; the promise is shared, as the reading thread may still be
// inside set_value when the waiting test goes on.
std::future<std::thread::id> runReportingThread(ReadingThreads& threads) {
    auto ran = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> answer = ran->get_future();
    threads.run([ran] { ran->set_value(std::this_thread::get_id()); });
    return answer;
}

TEST(ReadingThreadsTest, AHungReadDelaysNoOtherAndNoneRunsOnTheCaller) {
    ReadingThreads& threads = ReadingThreads::shared();
    auto release = std::make_shared<std::promise<void>>();
    auto started = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> hungStarted = started->get_future();
    threads.run([released = release->get_future().share(), started] {
        started->set_value(std::this_thread::get_id());
        released.wait();
    });
    const std::thread::id hung = hungStarted.get();

    std::set<std::thread::id> used;
    for (int read = 0; read < 3; ++read) {
        std::future<std::thread::id> answer = runReportingThread(threads);
        ASSERT_EQ(answer.wait_for(60s), std::future_status::ready) << "read " << read << " waited for the hung one";
        used.insert(answer.get());
    }
    EXPECT_FALSE(used.contains(hung));
    EXPECT_FALSE(used.contains(std::this_thread::get_id()));

    // Once the hung read ends, its thread may take later reads like any other.
    release->set_value();
    std::future<std::thread::id> after = runReportingThread(threads);
    EXPECT_EQ(after.wait_for(60s), std::future_status::ready);
}

}  // namespace
}  // namespace sorvel
