#include "uninstall_helper/SerialWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace sorvel {
namespace {

using namespace std::chrono_literals;

TEST(SerialWorkTest, RunsTasksFromManySendersOneAtATimeInTheirOrder) {
    SerialWork work;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    std::vector<std::thread> senders;
    std::vector<std::string> answers(8);
    for (int i = 0; i < 8; ++i)
        senders.emplace_back([&, i] {
            answers[static_cast<std::size_t>(i)] = *work.run(
                [&, i](std::stop_token) {
                    if (running.fetch_add(1) != 0) overlapped = true;
                    std::this_thread::yield();
                    running.fetch_sub(1);
                    return std::to_string(i);
                },
                1h);
        });
    for (auto& sender : senders) sender.join();
    EXPECT_FALSE(overlapped);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(answers[static_cast<std::size_t>(i)], std::to_string(i));

    // Queued one after another from one sender, they run in that order.
    std::string order;
    for (const char* name : {"a", "b", "c"}) work.run([&, name](std::stop_token) { return order += name; }, 1h);
    EXPECT_EQ(order, "abc");
}

TEST(SerialWorkTest, ATaskGivenUpOnIsCancelledWhileLaterOnesWaitBehindIt) {
    SerialWork work;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> behindRan = false;
    // A task that holds the queue until released; its sender waits.
    std::promise<void> holding;
    std::thread holder([&] {
        work.run(
            [&](std::stop_token) {
                holding.set_value();
                released.wait();
                return std::string("held");
            },
            1h);
    });
    holding.get_future().wait();
    // Given up on while still queued behind it: it never runs.
    EXPECT_EQ(work.run(
                  [&](std::stop_token) {
                      behindRan = true;
                      return std::string("behind");
                  },
                  1ms),
              std::nullopt);
    release.set_value();
    holder.join();

    // A task that started and then outlived its sender's patience is asked to stop. (Given up on before it started,
    // it never starts, and the next one is tried.)
    std::atomic<bool> started = false, sawStop = false;
    for (int attempt = 0; attempt < 1000 && !started; ++attempt)
        work.run(
            [&](std::stop_token stop) {
                started = true;
                while (!stop.stop_requested()) std::this_thread::yield();
                sawStop = true;
                return std::string("stopped");
            },
            1ms);
    EXPECT_EQ(work.run([](std::stop_token) { return std::string("last"); }, 1h), "last");
    EXPECT_FALSE(behindRan);
    EXPECT_TRUE(started);
    EXPECT_TRUE(sawStop);
}

}  // namespace
}  // namespace sorvel
