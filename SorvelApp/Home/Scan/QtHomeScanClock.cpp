/*
 * Tells the time in seconds from a steady clock, which wall clock changes do not move, and runs
 * delayed work once through the application's event loop.
 */
#include "SorvelApp/Home/Logic/Scan/HomeScanClock.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <chrono>
#include <cmath>

namespace sorvel {

QtHomeScanClock& QtHomeScanClock::shared() {
    static QtHomeScanClock clock;
    return clock;
}

double QtHomeScanClock::uptime() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void QtHomeScanClock::after(double seconds, std::function<void()> work) {
    // A negative delay counts as zero; 0.0154 seconds becomes 15 milliseconds.
    const int milliseconds = static_cast<int>(std::lround(std::max(0.0, seconds) * 1000));
    QTimer::singleShot(milliseconds, QCoreApplication::instance(), std::move(work));
}

}  // namespace sorvel
