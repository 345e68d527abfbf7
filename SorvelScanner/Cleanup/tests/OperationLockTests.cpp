#include "SorvelScanner/Cleanup/OperationLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace sorvel {
namespace {

struct LockHarness {
    std::vector<std::string> log;
    std::vector<OperationLock::State> seen;
    OperationLock lock{[this](std::string_view line) { log.emplace_back(line); }};
    LockHarness() {
        lock.setObserver([this](const OperationLock::State& state) { seen.push_back(state); });
    }
};

TEST(OperationLock, OnlyTheHoldersTokenEndsTheOperation) {
    LockHarness h;
    const auto token = h.lock.begin("Moving Photos to the drive");
    ASSERT_TRUE(token);
    EXPECT_TRUE(h.lock.busy());
    EXPECT_EQ(h.lock.label(), "Moving Photos to the drive");

    // A second operation is refused while the first runs, and changes nothing.
    EXPECT_FALSE(h.lock.begin());
    EXPECT_EQ(h.lock.label(), "Moving Photos to the drive");

    EXPECT_TRUE(h.lock.end(*token));
    EXPECT_FALSE(h.lock.busy());
    EXPECT_EQ(h.lock.label(), std::nullopt);
    EXPECT_TRUE(h.log.empty());
}

TEST(OperationLock, EndsWithoutTheHoldersTokenAreIgnoredAndLogged) {
    LockHarness h;
    OperationLock other{[](std::string_view) {}};
    const auto first = h.lock.begin();
    ASSERT_TRUE(first);
    ASSERT_TRUE(h.lock.end(*first));

    const auto second = h.lock.begin();  // a cleanup run: no label
    ASSERT_TRUE(second);
    const auto foreign = other.begin();
    ASSERT_TRUE(foreign);

    struct Row {
        const char* what;
        OperationLock::Token token;
    };
    const Row rows[] = {{"the token of an earlier operation", *first}, {"a token of another lock", *foreign}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        h.log.clear();
        EXPECT_FALSE(h.lock.end(row.token));
        EXPECT_TRUE(h.lock.busy());
        EXPECT_EQ(h.log.size(), 1u);
    }
    EXPECT_TRUE(h.lock.end(*second));
    // The same token twice: the second end finds no operation.
    h.log.clear();
    EXPECT_FALSE(h.lock.end(*second));
    EXPECT_EQ(h.log, std::vector<std::string>{"end ignored: no operation runs"});
}

TEST(OperationLock, TheObserverHearsEveryChangeInOrderAndMayTakeTheLockItself) {
    LockHarness h;
    std::optional<OperationLock::Token> waiting;
    // An updater that waits for the lock to come free, then takes it at once.
    h.lock.setObserver([&](const OperationLock::State& state) {
        h.seen.push_back(state);
        if (!state.busy && !waiting) waiting = h.lock.begin("Installing update");
    });
    const auto token = h.lock.begin();
    ASSERT_TRUE(token);
    h.lock.end(*token);
    ASSERT_TRUE(waiting);
    const std::vector<OperationLock::State> expected{
        {true, std::nullopt}, {false, std::nullopt}, {true, "Installing update"}};
    EXPECT_EQ(h.seen, expected);
}

TEST(OperationLock, OneHolderAtATimeAcrossThreads) {
    OperationLock lock{[](std::string_view) {}};
    std::atomic<int> holders{0};
    std::atomic<int> maximum{0};
    std::atomic<int> completed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                const auto token = lock.begin();
                if (!token) continue;
                const int now = ++holders;
                int seen = maximum.load();
                while (now > seen && !maximum.compare_exchange_weak(seen, now)) {}
                --holders;
                EXPECT_TRUE(lock.end(*token));
                ++completed;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(maximum.load(), 1);
    EXPECT_GT(completed.load(), 0);
    EXPECT_FALSE(lock.busy());
}

}  // namespace
}  // namespace sorvel
