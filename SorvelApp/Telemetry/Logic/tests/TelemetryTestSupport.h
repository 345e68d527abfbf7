// Stand-ins for the telemetry's collaborators in tests: a temporary folder, recording clients, a clock and a
// timer moved by hand.
#pragma once

#include "SorvelApp/Telemetry/Logic/AnalyticsClient.h"
#include "SorvelApp/Telemetry/Logic/CrashReportingClient.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/Logic/TelemetryTimer.h"
#include "platform/FileURL.h"
#include "platform/UserDefaults.h"
#include "platform/tests/ScratchFolder.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sorvel::telemetry_testing {

// Something, a link included, lies at the path.
inline bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

struct TrackedEvent {
    std::string name;
    TelemetryProperties properties;
    bool operator==(const TrackedEvent&) const = default;
};

class RecordingAnalyticsClient : public AnalyticsClient {
public:
    void start() override { ++starts; }
    void stop() override { ++stops; }
    void discardUnsent() override { ++discards; }
    void track(std::string_view event, const TelemetryProperties& properties) override {
        events.push_back({std::string(event), properties});
    }
    void flush() override { ++flushes; }
    bool isConfigured() const override { return configured; }

    int starts = 0;
    int stops = 0;
    int discards = 0;
    int flushes = 0;
    bool configured = true;
    std::vector<TrackedEvent> events;
};

class RecordingCrashClient : public CrashReportingClient {
public:
    void start() override { ++starts; }
    void close() override { ++closes; }
    void flush(std::chrono::milliseconds timeout) override { flushTimeouts.push_back(timeout); }

    int starts = 0;
    int closes = 0;
    std::vector<std::chrono::milliseconds> flushTimeouts;
};

// A timer that fires only when the test says so.
class ManualTimer : public TelemetryTimer {
public:
    struct State {
        std::optional<std::chrono::milliseconds> delay;
        std::function<void()> fired;
        int starts = 0;
    };

    explicit ManualTimer(std::shared_ptr<State> state) : state_(std::move(state)) {}
    ~ManualTimer() override { state_->fired = nullptr; }

    void start(std::chrono::milliseconds delay, std::function<void()> fired) override {
        state_->delay = delay;
        state_->fired = std::move(fired);
        ++state_->starts;
    }
    void cancel() override {
        state_->delay.reset();
        state_->fired = nullptr;
    }

    // Runs the pending call, if any; true when there was one.
    static bool fire(State& state) {
        if (!state.fired) return false;
        auto fired = std::move(state.fired);
        state.fired = nullptr;
        state.delay.reset();
        fired();
        return true;
    }

private:
    std::shared_ptr<State> state_;
};

// A user-defaults domain of its own, a clock moved by hand and recording clients around one telemetry object.
struct TelemetryHarness {
    explicit TelemetryHarness(bool withAnalytics = true, bool withCrashReporting = true)
        : defaults("local.sorvel.test", scratch.url("Preferences", true)),
          telemetry(
              withAnalytics ? &analytics : nullptr, withCrashReporting ? &crash : nullptr, defaults,
              [this] { return clock; }, [this](std::string_view line) { log.emplace_back(line); }) {}

    testing::ScratchFolder scratch;
    UserDefaults defaults;
    RecordingAnalyticsClient analytics;
    RecordingCrashClient crash;
    double clock = 1000;
    std::vector<std::string> log;
    SorvelTelemetry telemetry;
};

}  // namespace sorvel::telemetry_testing
