// A one-shot timer for the reporting components: a QTimer in the application, driven by hand in tests.
#pragma once

#include <chrono>
#include <functional>

namespace sorvel {

class TelemetryTimer {
public:
    virtual ~TelemetryTimer() = default;

    // Runs `fired` once, on the main thread, after `delay` on the monotonic clock, unless it is cancelled
    // or started again first (which replaces the pending call).
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fired) = 0;
    virtual void cancel() = 0;
};

}  // namespace sorvel
