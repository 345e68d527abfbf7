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
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::vector<std::string> ran;
    const auto task = [&](std::string name) {
        return [&, name](std::stop_token stop) {
            ran.push_back(name + (stop.stop_requested() ? " stopped" : ""));
            return name;
        };
    };
    SerialWork work;
    EXPECT_EQ(work.run(
                  [&](std::stop_token stop) {
                      released.wait();
                      return task("stuck")(stop);
                  },
                  1ms),
              std::nullopt);
    // Given up on while still queued behind the stuck one: it never runs.
    EXPECT_EQ(work.run(task("behind"), 1ms), std::nullopt);

    release.set_value();
    EXPECT_EQ(work.run(task("last"), 1h), "last");
    EXPECT_EQ(ran, (std::vector<std::string>{"stuck stopped", "last"}));
}

}  // namespace
}  // namespace sorvel
