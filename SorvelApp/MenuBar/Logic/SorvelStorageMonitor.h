// The menu-bar extra's data source: the home folder's volume, the latest vitals sample, while its panel is open the
// three apps holding the most memory, and the summary of the last Home scan. It samples every 5 seconds, every
// second while the panel is open, one sample at a time away from the main thread.
#pragma once

#include "SorvelApp/MenuBar/Logic/SorvelScanSummary.h"
#include "SorvelApp/Shared/Logic/SorvelStorageStatus.h"
#include "SorvelScanner/RunningApps/RunningApplication.h"
#include "platform/BackgroundRunner.h"
#include "platform/Lifetime.h"
#include "platform/MainThreadExecutor.h"
#include "platform/Published.h"
#include "vitals/Vitals.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sorvel {

class UserDefaults;

// One app of the panel's memory list, known by its process id.
struct SorvelMenuBarProcess {
    RunningApplication application;
    std::uint64_t bytes = 0;  // resident memory of its main process

    std::int32_t id() const { return application.processID; }
    bool operator==(const SorvelMenuBarProcess&) const = default;
};

// Main thread only. Stopping renews the generation, so a sample taken before a stop is never applied after it.
class SorvelStorageMonitor {
public:
    using Date = std::chrono::system_clock::time_point;
    // A vitals sampler: each call is one sample at that date, computed against the previous call's counters.
    // Copied for each sample, so the stored one is only ever touched on the main thread.
    using Sampler = std::function<Vitals(Date now)>;
    // Starts a repeating main-thread timer; releasing the handle stops it.
    using Schedule = std::function<std::shared_ptr<void>(std::chrono::milliseconds interval, std::function<void()>)>;

    struct Services {
        MainThreadExecutor& executor;
        BackgroundRunner background;
        UserDefaults& defaults;
        Schedule schedule;
        std::function<Sampler()> newSampler;
        std::function<Date()> now = [] { return std::chrono::system_clock::now(); };
        // The running apps with their resident memory; apps whose usage cannot be read are left out.
        std::function<std::vector<SorvelMenuBarProcess>()> runningApps = {};
    };

    static constexpr std::chrono::milliseconds closedInterval{5000};
    static constexpr std::chrono::milliseconds openInterval{1000};

    explicit SorvelStorageMonitor(Services services);
    ~SorvelStorageMonitor();
    SorvelStorageMonitor(const SorvelStorageMonitor&) = delete;
    SorvelStorageMonitor& operator=(const SorvelStorageMonitor&) = delete;

    Published<std::optional<SorvelStorageStatus>> status;
    Published<Vitals> vitals;
    Published<std::vector<SorvelMenuBarProcess>> apps;
    Published<std::optional<SorvelScanSummary>> lastScan;

    void start();
    void stop();
    void setPanelVisible(bool visible);
    void recordHomeScan(const std::optional<JunkScanResult>& result);
    // The same for a summary made already, where the result's figures were worked out off this thread.
    void recordHomeScan(const SorvelScanSummary& summary);

    bool isRunning() const { return enabled_; }
    bool isPanelVisible() const { return panelVisible_; }
    bool isSampling() const { return sampling_; }

    // The regular apps, largest first (equal sizes by process id), at most three.
    static std::vector<SorvelMenuBarProcess> topMemoryApps(std::vector<SorvelMenuBarProcess> running);

private:
    void reschedule();
    void sample();
    void apply(Sampler sampler, Vitals sample);

    Services services_;
    Sampler sampler_;
    std::shared_ptr<void> timer_;
    bool enabled_ = false;
    bool panelVisible_ = false;
    bool sampling_ = false;
    std::uint64_t generation_ = 0;
    // The newest scan summary not yet in the preferences file. A monitor that goes writes it itself, and no job
    // touches the defaults after that.
    struct SummaryStore {
        std::mutex mutex;
        UserDefaults* defaults = nullptr;
        std::optional<SorvelScanSummary> unwritten;
        void writeNewest();
    };
    std::shared_ptr<SummaryStore> summaryStore_ = std::make_shared<SummaryStore>();
    Lifetime lifetime_;
};

}  // namespace sorvel
