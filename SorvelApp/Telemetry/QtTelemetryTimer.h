// The application's TelemetryTimer: a single-shot QTimer (monotonic clock) of the thread that makes it.
#pragma once

#include "SorvelApp/Telemetry/Logic/TelemetryTimer.h"

#include <QtCore/QTimer>

namespace sorvel {

class QtTelemetryTimer : public TelemetryTimer {
public:
    QtTelemetryTimer();

    void start(std::chrono::milliseconds delay, std::function<void()> fired) override;
    void cancel() override;

private:
    QTimer timer_;
    std::function<void()> fired_;
};

}  // namespace sorvel
