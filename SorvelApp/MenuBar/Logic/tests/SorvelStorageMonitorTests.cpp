/*
 * Drives the storage monitor step by step, with no threads, real timers or real clock. The harness
 * queues background jobs and records timers, so a test decides when a tick fires, when a sample
 * finishes and in which order writes run. A sample travels from start, a tick or a panel change
 * into the job queue, then through the executor back to the published values. Checking between
 * those stages shows what happens while a sample is in flight. The scan summary takes a similar
 * job to a preferences store in a temporary folder, which lets a second monitor stand for the next
 * launch.
 */
#include "SorvelApp/MenuBar/Logic/SorvelStorageMonitor.h"
#include "SorvelScanner/Junk/JunkScanResult.h"
#include "SorvelScanner/ReviewedDeletion/tests/ReviewFixture.h"
#include "platform/FoundationJson.h"
#include "platform/UserDefaults.h"
#include "platform/tests/SourceFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace sorvel {
namespace {

using namespace std::chrono_literals;
using Date = SorvelStorageMonitor::Date;

// Binary mode keeps the bytes unchanged for an exact comparison. A missing file is reported with
// EXPECT because ASSERT cannot be used in a function that returns a value.
std::string golden(const std::string& name) {
    std::ifstream in(testing::sourceFolder() / "SorvelApp/MenuBar/Logic/tests/golden" / name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A monitor whose background jobs, timers, clock and volume the test drives by hand.
struct Harness {
    // Members are destroyed in reverse order, so the monitor, declared last, goes first. Its
    // destructor may still write to the defaults and release its timer, and both need the members
    // above it.
    testing::ReviewTree tree;
    UserDefaults defaults{"local.sorvel.test", FileURL(tree.path(), true)};
    QueuedExecutor executor;
    std::vector<std::function<void()>> jobs;
    struct Timer {
        std::chrono::milliseconds interval;
        std::function<void()> tick;
        // Weak on purpose: the monitor holds the owning handle, so expiry shows that it has
        // released the timer.
        std::weak_ptr<int> alive;
    };
    std::vector<Timer> timers;
    // A fixed moment that moves when a test advances it, so sample dates can be compared exactly.
    Date clock = FoundationJson::fromReferenceDate(787'000'000);
    std::vector<Date> sampledAt;
    int samplersMade = 0;
    // The volume each sample reads; none: no disk reading.
    std::optional<DiskReading> volume = DiskReading{"Data", 500'000'000'000, 120'000'000'000};
    std::vector<SorvelMenuBarProcess> running;
    std::unique_ptr<SorvelStorageMonitor> monitor;

    Harness() { make(); }

    // Called again, this plays the next launch. The new monitor is built before the assignment
    // destroys the old one, so whatever it loads must already be in the defaults.
    void make() {
        monitor = std::make_unique<SorvelStorageMonitor>(SorvelStorageMonitor::Services{
            .executor = executor,
            .background = [this](std::function<void()> job) { jobs.push_back(std::move(job)); },
            .defaults = defaults,
            .schedule =
                [this](std::chrono::milliseconds interval, std::function<void()> tick) {
                    auto handle = std::make_shared<int>(0);
                    timers.push_back({interval, std::move(tick), handle});
                    return std::shared_ptr<void>(handle);
                },
            .newSampler =
                [this] {
                    // The previous flag lives inside the closure, and copying the function copies
                    // the flag too. The monitor must therefore keep the copy that ran; if it kept
                    // the untouched one, processor use would never appear.
                    ++samplersMade;
                    // Like the real sampler: processor use only from its second sample on.
                    return SorvelStorageMonitor::Sampler([this, previous = false](Date now) mutable {
                        sampledAt.push_back(now);
                        Vitals vitals;
                        if (previous) vitals.cpuUsage = 0.25;
                        previous = true;
                        // Read when the job runs, not when it is queued, so a test can change the
                        // volume under a waiting sample.
                        vitals.disk = volume;
                        return vitals;
                    });
                },
            .now = [this] { return clock; },
            .runningApps = [this] { return running; },
        });
    }

    // Runs the oldest background job and what it posts.
    void finishSample() {
        ASSERT_FALSE(jobs.empty());
        // The job leaves the queue before it runs, because applying its result may queue another.
        // What remains afterwards is then new work.
        auto job = std::move(jobs.front());
        jobs.erase(jobs.begin());
        job();
        executor.runPending();
    }
    // The pointers refer into the timers vector and are valid until another timer is scheduled, so
    // callers fetch them afresh.
    std::vector<const Timer*> liveTimers() const {
        std::vector<const Timer*> live;
        for (const auto& timer : timers)
            if (!timer.alive.expired()) live.push_back(&timer);
        return live;
    }
    void tick() {
        // Released timers stay in the record but do not fire, as a stopped timer would not.
        for (const auto* timer : liveTimers()) timer->tick();
        executor.runPending();
    }
};

SorvelMenuBarProcess app(std::int32_t processID, std::uint64_t bytes,
                         RunningApplication::ActivationPolicy policy = RunningApplication::ActivationPolicy::regular) {
    RunningApplication application;
    application.processID = processID;
    application.activationPolicy = policy;
    return {application, bytes};
}

TEST(SorvelStorageMonitorTest, SamplesAtOnceThenEveryFiveSecondsOneSampleAtATime) {
    Harness h;
    EXPECT_TRUE(h.jobs.empty()) << "nothing before start";
    h.monitor->start();
    // The second start must change nothing: still one timer and one job.
    h.monitor->start();
    ASSERT_EQ(h.liveTimers().size(), 1u);
    EXPECT_EQ(h.liveTimers()[0]->interval, 5000ms);
    EXPECT_EQ(h.jobs.size(), 1u) << "one sample in flight";
    h.tick();
    EXPECT_EQ(h.jobs.size(), 1u) << "a tick during a sample is skipped";
    h.finishSample();
    EXPECT_EQ(h.sampledAt, std::vector<Date>{h.clock});
    EXPECT_EQ(h.monitor->status.get(), (SorvelStorageStatus{"Data", 500'000'000'000, 120'000'000'000}));
    // The first sample has no earlier counters to compare with, so processor use appears from the
    // second one, below.
    EXPECT_FALSE(h.monitor->vitals.get().cpuUsage);
    h.clock += 5s;
    h.tick();
    h.finishSample();
    EXPECT_EQ(h.sampledAt.back(), h.clock) << "each sample is dated by the injected clock";
    EXPECT_EQ(h.monitor->vitals.get().cpuUsage, 0.25) << "the sampler's counters carry over";
    EXPECT_TRUE(h.monitor->apps.get().empty()) << "no app list while the panel is closed";
}

TEST(SorvelStorageMonitorTest, TheOpenPanelSamplesEverySecondWithTheAppListUntilItCloses) {
    Harness h;
    // The accessory app is the largest, yet must not appear. Of the regular ones, 900 leads, the
    // two at 500 are ordered by process id, and the one at 100 falls outside the three.
    h.running = {app(30, 500), app(12, 900), app(40, 500), app(7, 100),
                 app(5, 9000, RunningApplication::ActivationPolicy::accessory)};
    // Opened while stopped: the panel starts the monitor, then only swaps the timer.
    h.monitor->start();
    // Opening finds the sample from start still queued, so no second job is added. That sample
    // still brings the app list, although it was queued while the panel was closed.
    h.monitor->setPanelVisible(true);
    EXPECT_EQ(h.jobs.size(), 1u);
    ASSERT_EQ(h.liveTimers().size(), 1u);
    EXPECT_EQ(h.liveTimers()[0]->interval, 1000ms);
    h.finishSample();
    std::vector<std::int32_t> ids;
    for (const auto& process : h.monitor->apps.get()) ids.push_back(process.id());
    EXPECT_EQ(ids, (std::vector<std::int32_t>{12, 30, 40})) << "largest first, ties by process id, regular apps only";

    // No sample is in flight here, so closing can queue one immediately as well as slow the timer.
    h.monitor->setPanelVisible(false);
    EXPECT_TRUE(h.monitor->apps.get().empty()) << "emptied at once";
    EXPECT_EQ(h.liveTimers()[0]->interval, 5000ms);
    EXPECT_EQ(h.jobs.size(), 1u) << "and sampled at once";
}

TEST(SorvelStorageMonitorTest, AStopDropsTheSampleInFlightAndARestartSamplesAfresh) {
    Harness h;
    h.monitor->start();
    h.finishSample();
    // A second sample is needed so that processor use is present, and its clearing by the stop can
    // be seen.
    h.monitor->setPanelVisible(true);
    h.finishSample();
    EXPECT_TRUE(h.monitor->vitals.get().cpuUsage);

    h.tick();  // a sample in flight
    h.monitor->stop();
    EXPECT_TRUE(h.liveTimers().empty());
    EXPECT_EQ(h.monitor->vitals.get(), Vitals{});
    EXPECT_TRUE(h.monitor->status.get()) << "the volume is kept";
    EXPECT_FALSE(h.monitor->isPanelVisible());
    // Stopping cannot recall a job already handed over. The restart waits for it instead of
    // running two samples side by side.
    h.monitor->start();
    EXPECT_EQ(h.jobs.size(), 1u) << "the restart finds the old sample still running";
    // The old job will read this value. If its result were applied despite the stop, the free
    // space would become 1 too early.
    h.volume->available = 1;
    h.finishSample();
    EXPECT_NE(h.monitor->status.get()->free, 1) << "the old result is dropped";
    ASSERT_EQ(h.jobs.size(), 1u) << "and a fresh one starts at once";
    h.finishSample();
    EXPECT_EQ(h.monitor->status.get()->free, 1);
    // A restart takes a new sampler, so its first sample again lacks processor use.
    EXPECT_FALSE(h.monitor->vitals.get().cpuUsage) << "the new run starts without the old counters";

    // This time no restart follows the stop, so the late result must neither be applied nor
    // trigger a fresh sample.
    h.tick();
    h.monitor->stop();
    h.finishSample();
    EXPECT_TRUE(h.jobs.empty()) << "a result after a stop is dropped and nothing follows";
    EXPECT_EQ(h.monitor->vitals.get(), Vitals{});
    h.monitor.reset();
    EXPECT_TRUE(h.liveTimers().empty());
}

TEST(SorvelStorageMonitorTest, TheVolumeReadingDecidesLowSpace) {
    struct Row {
        std::optional<DiskReading> volume;
        bool low;
    };
    // Low means strictly below 15,000,000,000 bytes free on a volume with a known size. A zero
    // total or a missing reading is not low.
    const std::vector<Row> rows = {
        {DiskReading{"Data", 500'000'000'000, 14'999'999'999}, true},
        {DiskReading{"Data", 500'000'000'000, 15'000'000'000}, false},
        {DiskReading{"Data", 500'000'000'000, 0}, true},
        {DiskReading{"Data", 0, 0}, false},
        {std::nullopt, false},
    };
    for (const auto& row : rows) {
        Harness h;
        h.volume = row.volume;
        h.monitor->start();
        h.finishSample();
        EXPECT_EQ(h.monitor->status.get().has_value(), row.volume.has_value());
        EXPECT_EQ(isLowSpace(h.monitor->status.get()), row.low) << (row.volume ? row.volume->available : -1);
    }
}

TEST(SorvelStorageMonitorTest, TheSummaryReadsTheVolumeInWords) {
    EXPECT_EQ((SorvelStorageStatus{"Macintosh HD", 500'000'000'000, 120'000'000'000}.summary()),
              "120 GB free of 500 GB on Macintosh HD");
    EXPECT_EQ((SorvelStorageStatus{"Data", 500'000'000'000, 0}.summary()), "Zero KB free of 500 GB on Data");
}

JunkCandidate candidate(std::int64_t bytes, bool canReview, bool recognized) {
    JunkCandidate item;
    item.bytes = bytes;
    item.canReview = canReview;
    item.recognizedJunk = recognized;
    return item;
}

TEST(SorvelStorageMonitorTest, ARecordedScanIsStoredAsTheGoldenJsonAndLoadedByTheNextMonitor) {
    Harness h;
    EXPECT_FALSE(h.monitor->lastScan.get());
    h.monitor->recordHomeScan(std::nullopt);
    EXPECT_FALSE(h.defaults.object(SorvelScanSummary::defaultsKey)) << "an absent result changes nothing";

    JunkScanResult result;
    result.date = FoundationJson::fromReferenceDate(787'236'300.5);
    // Ready counts what can be reviewed, recognized or not: 1.0 plus 0.5 is 1.5 GB. Found also
    // takes in the 1.25 GB that cannot be reviewed, giving 2.75 GB.
    result.candidates = {candidate(1'000'000'000, true, true), candidate(500'000'000, true, false),
                         candidate(1'250'000'000, false, true), candidate(0, true, true)};
    h.monitor->recordHomeScan(result);
    EXPECT_EQ(h.monitor->lastScan.get()->readyBytes, 1'500'000'000) << "shown at once";
    EXPECT_FALSE(h.defaults.object(SorvelScanSummary::defaultsKey)) << "written off the interface thread";
    h.finishSample();  // the background job
    const auto stored = h.defaults.object(SorvelScanSummary::defaultsKey);
    ASSERT_TRUE(stored && stored->dataValue());
    // The comparison is byte for byte, so key order and number format belong to the stored form.
    EXPECT_EQ(std::string(stored->dataValue()->begin(), stored->dataValue()->end()),
              golden("last-home-scan-summary.json"));
    EXPECT_EQ(h.monitor->lastScan.get()->readyBytes, 1'500'000'000);

    h.make();
    EXPECT_EQ(h.monitor->lastScan.get(), (SorvelScanSummary{result.date, 1'500'000'000, 2'750'000'000}))
        << "shown before any scan of the next launch";
}

// The background may run the writes out of order, or not before the monitor goes at quit.
TEST(SorvelStorageMonitorTest, TheNewestSummaryIsStoredWhateverOrderItsWritesRunInAndAtQuit) {
    Harness h;
    const auto record = [&](std::int64_t bytes) {
        JunkScanResult result;
        // Each record gets its own date, so the summaries differ in more than their size.
        result.date = FoundationJson::fromReferenceDate(787'236'300.0 + static_cast<double>(bytes));
        result.candidates = {candidate(bytes, true, true)};
        h.monitor->recordHomeScan(result);
    };
    const auto storedBytes = [&]() -> std::optional<std::int64_t> {
        const auto stored = SorvelScanSummary::load(h.defaults);
        return stored ? std::optional(stored->readyBytes) : std::nullopt;
    };
    record(100);
    record(200);
    ASSERT_EQ(h.jobs.size(), 2u);
    // The newer record's job runs first. It leaves nothing unwritten, so the older job finds no
    // work and cannot put 100 back.
    auto second = std::move(h.jobs.back());
    h.jobs.pop_back();
    second();
    EXPECT_EQ(storedBytes(), 200);
    h.finishSample();  // the first record's job, run last
    EXPECT_EQ(storedBytes(), 200) << "an older summary never overwrites a newer one";

    record(300);
    // The job is held back past the monitor's end, as at quit. It may then rely on nothing the
    // monitor owned alone.
    auto late = std::move(h.jobs.back());
    h.jobs.pop_back();
    h.monitor.reset();
    EXPECT_EQ(storedBytes(), 300) << "written as the monitor goes";
    late();  // touches nothing once the monitor is gone
    EXPECT_EQ(storedBytes(), 300);
}

TEST(SorvelStorageMonitorTest, OnlyAWholeWellTypedSummaryLoads) {
    const auto date = FoundationJson::fromReferenceDate(10);
    // Key order is free and unknown keys are ignored, but a missing key, a date given as text or a
    // fractional byte count rejects the whole summary.
    const std::vector<std::pair<std::string, std::optional<SorvelScanSummary>>> rows = {
        {R"({"foundBytes":3,"readyBytes":2,"date":10})", SorvelScanSummary{date, 2, 3}},
        {R"({"date":10,"readyBytes":2,"foundBytes":3,"version":9})", SorvelScanSummary{date, 2, 3}},
        {R"({"date":10,"foundBytes":3})", std::nullopt},
        {R"({"date":"2025-01-01T00:00:00Z","readyBytes":2,"foundBytes":3})", std::nullopt},
        {R"({"date":10,"readyBytes":2.5,"foundBytes":3})", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& [json, expected] : rows) EXPECT_EQ(SorvelScanSummary::decode(json), expected) << json;

    Harness h;
    // The text itself is valid JSON, so the rejection comes from its property-list type. Storing
    // afterwards replaces it with data.
    h.defaults.set(SorvelScanSummary::defaultsKey, PropertyListValue(rows[0].first));
    EXPECT_FALSE(SorvelScanSummary::load(h.defaults)) << "text instead of data";
    const SorvelScanSummary summary{date, 2, 3};
    ASSERT_TRUE(summary.store(h.defaults));
    EXPECT_EQ(SorvelScanSummary::load(h.defaults), summary);
}

}  // namespace
}  // namespace sorvel
