// One sample of the machine's vital signs and the raw counters it is computed from; every value plain.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sorvel {

// Cumulative processor time since boot, in scheduler ticks summed over all processors.
struct CPUTicks {
    std::uint64_t user = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t nice = 0;

    bool operator==(const CPUTicks&) const = default;
};

// Cumulative byte counters of one network interface.
struct InterfaceCounters {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;

    bool operator==(const InterfaceCounters&) const = default;
};

enum class MemoryPressure { normal, warning, critical, unknown };

struct MemoryReading {
    std::uint64_t used = 0;  // never more than total
    std::uint64_t total = 0;
    MemoryPressure pressure = MemoryPressure::unknown;

    bool operator==(const MemoryReading&) const = default;
};

struct DiskReading {
    std::string name;  // "Startup disk" when the volume has none
    std::int64_t total = 0;  // above 0 in a reading
    std::int64_t available = 0;  // 0 to total in a reading

    double availableFraction() const { return total > 0 ? static_cast<double>(available) / total : 0; }
    bool operator==(const DiskReading&) const = default;
};

struct BatteryReading {
    int percent = 0;  // 0 to 100
    bool charging = false;
    bool onPower = false;

    bool operator==(const BatteryReading&) const = default;
};

// A default-made value means nothing is known.
struct Vitals {
    std::optional<double> cpuUsage;  // 0.0 to 1.0 since the previous sample
    std::optional<MemoryReading> memory;
    std::optional<DiskReading> disk;  // the volume holding the home folder
    std::optional<BatteryReading> battery;  // absent without an internal battery
    std::optional<double> downloadRate;  // bytes per second since the previous sample
    std::optional<double> uploadRate;

    bool operator==(const Vitals&) const = default;
};

}  // namespace sorvel
