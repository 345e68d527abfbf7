// The activity screen's data source: on each call, one reading of the whole machine and of every listed
// application, published for the screen, with what the next reading needs for rates and a minute of history.
#pragma once

#include "vitals/ActivityReader.h"

#include "platform/Published.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace sorvel {

// One point of the history.
struct ActivitySample {
    std::chrono::system_clock::time_point date;
    std::optional<double> cpu;  // percent of the whole machine
    std::optional<double> memory;  // bytes in use
    std::optional<double> network;  // bytes per second, received plus sent
};

// The two clocks a reading takes: the date of a sample, and the time since boot that processes' processor time is
// measured against (monotonic: it stands still while the machine sleeps, as processor time does).
class ActivityClock {
public:
    virtual ~ActivityClock() = default;
    virtual std::chrono::system_clock::time_point now() = 0;
    virtual double uptime() = 0;
};

// The system's clocks.
ActivityClock& systemActivityClock();

// Contract
//
// Main thread only: the screen creates it, calls its operations and reads and observes its members; each
// operation runs its reads synchronously and must not run while another does. It starts no timer and posts no
// work: the screen decides the cadence (every two seconds while it is on show, after a reset). Every member is set
// by the monitor alone, on every step of a reading that the step names, also when the value stays the same.
class ActivityMonitor {
public:
    using Applications = std::function<std::vector<ActivityApplication>()>;

    struct Services {
        ActivityClock& clock;
        // The running applications, in the order they are listed.
        Applications applications;
        SystemRoots roots = {};
    };

    // The bounds of the history: samples no older than this before the newest, and at most this many.
    static constexpr std::chrono::seconds historyWindow{60};
    static constexpr std::size_t historyLimit = 31;

    explicit ActivityMonitor(Services services);
    ActivityMonitor(const ActivityMonitor&) = delete;
    ActivityMonitor& operator=(const ActivityMonitor&) = delete;

    Published<std::optional<double>> cpu;  // percent of the whole machine since the previous reading
    Published<std::optional<std::uint64_t>> memory;  // bytes in use
    Published<std::optional<std::uint64_t>> network;  // bytes per second since the previous reading
    Published<std::vector<ActivityApplication>> apps;  // in display order
    Published<bool> paused{false};
    Published<std::map<std::int32_t, std::uint64_t>> processMemory;  // resident bytes
    Published<std::map<std::int32_t, double>> processCPU;  // percent of one processor; may exceed 100
    Published<std::vector<ActivitySample>> samples;  // oldest first

    // One reading, published step by step; nothing at all while paused.
    void sample();
    // Forgets the previous readings; while running, also the rates and the history.
    void reset();
    // Pauses or resumes, then resets as the new state says.
    void togglePause();

    // The display order: processor use (none below every measured one), resident memory, name (the user's
    // case-insensitive order, none as empty), process id; stable.
    static void order(std::vector<ActivityApplication>& applications, const std::map<std::int32_t, double>& cpu,
                      const std::map<std::int32_t, std::uint64_t>& memory);

private:
    struct ProcessState {
        std::uint64_t ticks = 0;  // processor time, nanoseconds
        double uptime = 0;
        std::uint64_t start = 0;
    };

    void readProcessor();
    void readNetwork();
    void readApplications();
    void appendSample();

    Services services_;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> previousCPU_;
    std::optional<std::pair<std::uint64_t, std::chrono::system_clock::time_point>> previousNetwork_;
    std::map<std::int32_t, ProcessState> previousProcesses_;
};

}  // namespace sorvel
