/*
 * Drives the security store through whole checks with no thread, real clock or system tool
 * involved. StoreBench queues the store's background jobs, records the controls asked for and the
 * progress published, and answers with canned tool output. Each step() runs one job and then the
 * executor, which lets the result reach the store and the next job be queued. The tests pin the
 * order of the readings, the moment a new snapshot replaces the old one, the outcome of failing
 * tools and how long a running check keeps its store alive.
 */
#include "SorvelApp/Vitals/Logic/SorvelSecurityOverviewStore.h"

#include <gtest/gtest.h>

#include <deque>

namespace sorvel {
namespace {

using Clock = std::chrono::system_clock;
using Kind = SecurityCheckPhase::Kind;

// A store whose background jobs run only when the test says so, with a runner that answers per control.
struct StoreBench {
    QueuedExecutor executor;
    std::deque<std::function<void()>> jobs;
    std::vector<SecurityControl> ran;
    // Three controls answer as on and the firewall as off, which is why the first test expects an
    // enabledCount of 3 out of 4. Tests that need failures replace the whole function.
    std::function<SecurityCommandResult(SecurityControl)> answer = [](SecurityControl control) {
        switch (control) {
        case SecurityControl::fileVault: return SecurityCommandResult::completed(0, "FileVault is On.\n");
        case SecurityControl::firewall:
            return SecurityCommandResult::completed(0, "Firewall is disabled. (State = 0)\n");
        case SecurityControl::gatekeeper: return SecurityCommandResult::completed(0, "assessments enabled\n");
        case SecurityControl::systemIntegrity:
            return SecurityCommandResult::completed(0, "System Integrity Protection status: enabled.\n");
        }
        return SecurityCommandResult::unavailable();
    };
    // A fixed time, so checkedAt can be compared exactly and five hours can be taken off for an
    // older snapshot.
    Clock::time_point now = Clock::time_point{} + std::chrono::hours(1000);
    std::vector<SecurityCheckProgress> published;

    // The services refer back to this bench, so it must stay where it is and outlive the store.
    // Observing starts after construction, so published opens with the first change a check makes.
    std::shared_ptr<SorvelSecurityOverviewStore> make(std::optional<SecuritySnapshot> snapshot = std::nullopt) {
        auto store = SorvelSecurityOverviewStore::make(
            std::move(snapshot),
            SorvelSecurityOverviewStore::Services{
                .executor = executor,
                .background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); },
                .runner =
                    [this](SecurityControl control) {
                        ran.push_back(control);
                        return answer(control);
                    },
                .now = [this] { return now; },
            });
        subscription = store->progress.observeChanges([this](const auto& value) { published.push_back(value); });
        return store;
    }
    // The job leaves the queue before it runs, so whatever jobs holds afterwards was queued by
    // this step or was already waiting. Returns false when nothing was queued.
    bool step() {
        if (jobs.empty()) return false;
        auto job = std::move(jobs.front());
        jobs.pop_front();
        job();
        executor.runPending();
        return true;
    }
    void settle() {
        while (step()) {}
    }

    Subscription subscription;
};

TEST(SorvelSecurityOverviewStoreTest, ReadsTheControlsOneAfterAnotherAndPublishesEachStep) {
    StoreBench bench;
    auto store = bench.make();
    EXPECT_FALSE(store->snapshot->has_value());
    EXPECT_EQ(store->progress.get(), (SecurityCheckProgress{false, std::nullopt, {}}));

    store->check();
    store->check();  // ignored while the first runs
    EXPECT_EQ(bench.jobs.size(), 1u);
    bench.settle();

    EXPECT_EQ(bench.ran,
              std::vector<SecurityControl>(SecurityControls::allCases.begin(), SecurityControls::allCases.end()));
    ASSERT_TRUE(store->snapshot->has_value());
    const SecuritySnapshot& snapshot = **store->snapshot;
    EXPECT_EQ(snapshot.checkedAt, bench.now);
    ASSERT_EQ(snapshot.readings.size(), 4u);
    EXPECT_EQ(snapshot.enabledCount(), 3);
    EXPECT_EQ(snapshot.readings[1].status, SecurityStatus::disabled);
    EXPECT_EQ(store->progress.get(), (SecurityCheckProgress{false, std::nullopt, snapshot.readings}));

    // start, then per control its reading and (but for the last) the next control, then idle
    ASSERT_EQ(bench.published.size(), 1u + 4 + 3 + 1);
    // Counting controls from 0, the reading of control i arrives at index 1 + 2i and the move to
    // the next at 2 + 2i: the last control, 3, gives its reading at 7, and index 8 is the idle
    // state.
    EXPECT_EQ(bench.published[0], (SecurityCheckProgress{true, SecurityControl::fileVault, {}}));
    EXPECT_EQ(bench.published[1].readings.size(), 1u);
    EXPECT_EQ(bench.published[1].current, SecurityControl::fileVault);
    EXPECT_EQ(bench.published[2].current, SecurityControl::firewall);
    EXPECT_EQ(bench.published[7].readings.size(), 4u);
    EXPECT_TRUE(bench.published[7].running);
    EXPECT_FALSE(bench.published[8].running);
}

TEST(SorvelSecurityOverviewStoreTest, ARecheckKeepsTheOldSnapshotWhileItsRowsFillInOrder) {
    StoreBench bench;
    const SecuritySnapshot old{StoreBench{}.now - std::chrono::hours(5),
                               {{SecurityControl::fileVault, SecurityStatus::disabled, "off"}}};
    auto store = bench.make(old);
    EXPECT_EQ(store->progress->readings, old.readings);
    EXPECT_FALSE(store->progress->running);

    store->check();
    // The old disabled reading no longer counts once a recheck starts: the rows begin again from
    // checking and notChecked while the snapshot stays.
    EXPECT_EQ(store->progress->phase(SecurityControl::fileVault).kind, Kind::checking);
    EXPECT_EQ(store->progress->phase(SecurityControl::firewall).kind, Kind::notChecked);
    bench.step();
    EXPECT_EQ(store->snapshot.get(), old);
    EXPECT_EQ(store->progress->phase(SecurityControl::fileVault),
              SecurityCheckPhase::finished(SecurityStatus::enabled));
    EXPECT_EQ(store->progress->phase(SecurityControl::firewall).kind, Kind::checking);
    EXPECT_EQ(store->progress->phase(SecurityControl::gatekeeper).kind, Kind::notChecked);
    EXPECT_EQ(bench.jobs.size(), 1u);  // never two tools at once
    bench.settle();
    // The new snapshot differs in both time and content: 1000 hours against 995, four readings
    // against one.
    EXPECT_NE(store->snapshot.get(), old);
}

TEST(SorvelSecurityOverviewStoreTest, ToolsThatTimeOutOrAreMissingEndAsUnavailableReadings) {
    for (const auto& result : {SecurityCommandResult::timedOut(), SecurityCommandResult::unavailable()}) {
        StoreBench bench;
        bench.answer = [result](SecurityControl) { return result; };
        auto store = bench.make();
        store->check();
        bench.settle();
        ASSERT_TRUE(store->snapshot->has_value());
        // A tool without an answer still yields a reading, so the check finishes and publishes a
        // snapshot in which nothing counts as enabled.
        EXPECT_EQ((*store->snapshot)->enabledCount(), 0);
        for (const auto& reading : (*store->snapshot)->readings) EXPECT_EQ(reading.status, SecurityStatus::unavailable);
    }
}

// The view that started a check may close meanwhile: the check still reads every control and completes, and the
// store goes once it has.
TEST(SorvelSecurityOverviewStoreTest, ACheckRunsToItsEndAfterItsViewLetGoOfTheStore) {
    StoreBench bench;
    auto store = bench.make();
    store->check();
    const std::weak_ptr<SorvelSecurityOverviewStore> weak = store;
    // Drops the only reference the test owns; the weak pointer can then tell whether the check
    // itself holds one.
    store.reset();
    ASSERT_FALSE(weak.expired()) << "the running check keeps it";
    bench.settle();
    EXPECT_EQ(bench.ran,
              std::vector<SecurityControl>(SecurityControls::allCases.begin(), SecurityControls::allCases.end()));
    ASSERT_FALSE(bench.published.empty());
    EXPECT_FALSE(bench.published.back().running);
    EXPECT_EQ(bench.published.back().readings.size(), SecurityControls::allCases.size());
    EXPECT_TRUE(weak.expired()) << "released once the check ended";
}

}  // namespace
}  // namespace sorvel
