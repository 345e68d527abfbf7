/*
 * Turns growing counters into the rates, percentages and short history that the screen shows. One
 * call of sample() reads processor, memory, network and applications in turn, publishes each
 * figure, and then appends a history point built from the figures just published. A rate needs two
 * readings, so the previous counters are held between calls, and the first reading after a reset
 * has no rate. Pausing stops the readings and drops those counters, so a resumed monitor does not
 * average over the pause.
 */
#include "ActivityMonitor.h"

#include "VitalsMath.h"
#include "platform/LocalizedCaseInsensitiveOrder.h"

#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {

class SystemActivityClock : public ActivityClock {
public:
    std::chrono::system_clock::time_point now() override { return std::chrono::system_clock::now(); }
    double uptime() override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
};

}  // namespace

// Built on the first call and alive until the program ends, so a Services value can keep the
// reference.
ActivityClock& systemActivityClock() {
    static SystemActivityClock clock;
    return clock;
}

ActivityMonitor::ActivityMonitor(Services services) : services_(std::move(services)) {}

void ActivityMonitor::sample() {
    if (*paused) return;
    readProcessor();
    memory = ActivityReader::memoryInUse(services_.roots);
    readNetwork();
    readApplications();
    appendSample();
}

void ActivityMonitor::readProcessor() {
    const auto ticks = ActivityReader::processorTicks(services_.roots);
    if (!ticks) {
        // The old reference stays, so the next good reading gives the average over the gap.
        cpu = std::nullopt;
        return;
    }
    const auto [busy, total] = *ticks;
    // Ticks that went back, or no time that passed, keep the figure shown; the new ticks are the reference.
    if (previousCPU_ && busy >= previousCPU_->first && total > previousCPU_->second) {
        // From (400, 1000) to (450, 1200), busy grew by 50 of 200 ticks: 25 percent.
        cpu =
            static_cast<double>(busy - previousCPU_->first) / static_cast<double>(total - previousCPU_->second) * 100.0;
    }
    previousCPU_ = ticks;
}

void ActivityMonitor::readNetwork() {
    const auto total = ActivityReader::networkTotal(services_.roots);
    if (!total) {
        network = std::nullopt;
        return;
    }
    const auto now = services_.clock.now();
    std::optional<std::uint64_t> rate;
    // A total that fell, as when an interface goes away, gives no rate, yet it still becomes the
    // reference below.
    if (previousNetwork_ && *total >= previousNetwork_->first) {
        const double seconds = std::chrono::duration<double>(now - previousNetwork_->second).count();
        rate = VitalsMath::bytesPerSecond(*total - previousNetwork_->first, seconds);
    }
    network = rate;
    previousNetwork_ = std::pair{*total, now};
}

void ActivityMonitor::readApplications() {
    std::vector<ActivityApplication> listed =
        services_.applications ? services_.applications() : std::vector<ActivityApplication>{};
    const double uptime = services_.clock.uptime();
    std::map<std::int32_t, std::uint64_t> memoryByID;
    std::map<std::int32_t, double> processorByID;
    std::map<std::int32_t, ProcessState> state;
    for (const ActivityApplication& application : listed) {
        const auto usage = ActivityReader::processUsage(application.processID, services_.roots);
        // An application without usage stays listed but loses its figures and its state, so its
        // percentage needs two new readings.
        if (!usage) continue;
        memoryByID[application.processID] = usage->residentBytes;
        const auto previous = previousProcesses_.find(application.processID);
        // A different start time means that the id now belongs to another process, whose counter
        // began again.
        if (previous != previousProcesses_.end() && previous->second.start == usage->start &&
            uptime > previous->second.uptime && usage->cpuNanoseconds >= previous->second.ticks) {
            // 3e9 ns of processor time in 2 s of uptime is 150 percent: one and a half processors.
            processorByID[application.processID] = static_cast<double>(usage->cpuNanoseconds - previous->second.ticks) /
                                                   1e9 / (uptime - previous->second.uptime) * 100.0;
        }
        state[application.processID] = ProcessState{usage->cpuNanoseconds, uptime, usage->start};
    }
    // Needs both maps, so it comes before they are moved out.
    order(listed, processorByID, memoryByID);
    processMemory = std::move(memoryByID);
    processCPU = std::move(processorByID);
    apps = std::move(listed);
    // Replacing the whole map forgets the processes that are no longer listed.
    previousProcesses_ = std::move(state);
}

void ActivityMonitor::appendSample() {
    const auto date = services_.clock.now();
    const auto asDouble = [](const std::optional<std::uint64_t>& value) {
        return value ? std::optional<double>(static_cast<double>(*value)) : std::nullopt;
    };
    std::vector<ActivitySample> history = *samples;
    history.push_back(ActivitySample{date, *cpu, asDouble(*memory), asDouble(*network)});
    std::erase_if(history, [&](const ActivitySample& sample) { return date - sample.date > historyWindow; });
    // At one reading every two seconds, the points from 0 to 60 s old number 31; faster readings
    // are cut to the newest 31.
    if (history.size() > historyLimit) history.erase(history.begin(), history.end() - historyLimit);
    samples = std::move(history);
}

void ActivityMonitor::reset() {
    previousCPU_.reset();
    previousNetwork_.reset();
    previousProcesses_.clear();
    if (*paused) return;
    samples.set({});
    cpu = std::nullopt;
    network = std::nullopt;
    processCPU.set({});
}

void ActivityMonitor::togglePause() {
    // The flag changes first because reset() reads it: pausing keeps the figures shown, resuming
    // clears the rates and the history.
    paused = !*paused;
    reset();
}

void ActivityMonitor::order(std::vector<ActivityApplication>& applications, const std::map<std::int32_t, double>& cpu,
                            const std::map<std::int32_t, std::uint64_t>& memory) {
    const auto cpuOf = [&](const ActivityApplication& application) {
        const auto found = cpu.find(application.processID);
        // Measured values are zero or more, so -1 puts an unmeasured application below an idle
        // one.
        return found == cpu.end() ? -1.0 : found->second;
    };
    const auto memoryOf = [&](const ActivityApplication& application) {
        const auto found = memory.find(application.processID);
        return found == memory.end() ? std::uint64_t{0} : found->second;
    };
    std::stable_sort(applications.begin(), applications.end(), [&](const auto& a, const auto& b) {
        if (const double ca = cpuOf(a), cb = cpuOf(b); ca != cb) return ca > cb;
        if (const auto ma = memoryOf(a), mb = memoryOf(b); ma != mb) return ma > mb;
        if (const int names =
                LocalizedCaseInsensitiveOrder::compare(a.localizedName.value_or(""), b.localizedName.value_or(""));
            names != 0) {
            return names < 0;
        }
        return a.processID < b.processID;
    });
}

}  // namespace sorvel
