#include "QtTelemetryTimer.h"

namespace sorvel {

QtTelemetryTimer::QtTelemetryTimer() {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
        // Taken out first: the call may start the timer again.
        auto fired = std::move(fired_);
        fired_ = nullptr;
        if (fired) fired();
    });
}

void QtTelemetryTimer::start(std::chrono::milliseconds delay, std::function<void()> fired) {
    fired_ = std::move(fired);
    timer_.start(delay);
}

void QtTelemetryTimer::cancel() {
    timer_.stop();
    fired_ = nullptr;
}

}  // namespace sorvel
