/*
 * Reads the sources, compares ticks and interface counters with those kept from the previous call,
 * then keeps the new ones for the next.
 */
#include "VitalsSampler.h"

#include "vitals/VitalsMath.h"
#include "vitals/VitalsReader.h"

#include "platform/UserDirectories.h"

namespace sorvel {

VitalsSampler::VitalsSampler(SystemRoots roots, std::string home) : roots_(std::move(roots)), home_(std::move(home)) {}

Vitals VitalsSampler::sample(Date now) {
    const auto ticks = VitalsReader::cpuTicks(roots_);
    auto counters = VitalsReader::networkCounters(roots_);
    Vitals vitals;
    vitals.memory = VitalsReader::memory(roots_);
    vitals.disk = VitalsReader::disk(home_.empty() ? homeDirectory().path : home_);
    vitals.battery = VitalsReader::battery(roots_);

    if (lastTicks_ && ticks) vitals.cpuUsage = VitalsMath::cpuUsage(*lastTicks_, *ticks);
    if (lastNetwork_ && lastDate_) {
        // A clock that was set back gives a span at or below zero, for which networkRates returns
        // nothing.
        const double seconds = std::chrono::duration<double>(now - *lastDate_).count();
        if (const auto rates = VitalsMath::networkRates(*lastNetwork_, counters, seconds)) {
            vitals.downloadRate = rates->first;
            vitals.uploadRate = rates->second;
        }
    }
    // Replaced only after the comparison, and even by an absent reading: the next sample then has
    // no processor use either.
    lastTicks_ = ticks;
    lastNetwork_ = std::move(counters);
    lastDate_ = now;
    return vitals;
}

}  // namespace sorvel
