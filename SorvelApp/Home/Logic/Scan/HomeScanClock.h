// The Home scan controller's sense of time: the system uptime it measures scans with, and the waits between its
// checks for apps to quit. The application's clock runs on the event loop; tests advance a virtual one.
#pragma once

#include <functional>

namespace sorvel {

class HomeScanClock {
public:
    virtual ~HomeScanClock() = default;

    // Seconds of the monotonic clock.
    virtual double uptime() const = 0;
    // Runs `work` on the main thread once `seconds` have passed.
    virtual void after(double seconds, std::function<void()> work) = 0;
};

// The monotonic clock and the event loop's timers.
class QtHomeScanClock : public HomeScanClock {
public:
    static QtHomeScanClock& shared();

    double uptime() const override;
    void after(double seconds, std::function<void()> work) override;
};

}  // namespace sorvel
