// The readings of the running system behind a sample: the only platform-bound piece of the vitals. Each takes the
// roots of the kernel's tables, so that fixtures can stand in for them, and gives nothing instead of failing.
#pragma once

#include "vitals/KernelFiles.h"
#include "vitals/Vitals.h"

#include <map>
#include <optional>
#include <string>

namespace sorvel::VitalsReader {

// /proc/stat's processor ticks.
std::optional<CPUTicks> cpuTicks(const SystemRoots& roots = {});
// /proc/meminfo: in use is what the kernel could not hand out without paging (total less available), as
// `free` reports it; /proc/pressure/memory gives the pressure.
std::optional<MemoryReading> memory(const SystemRoots& roots = {});
// The file system holding `at` (statvfs): its capacity and the space left to an unprivileged user, named by its
// label when it has one.
std::optional<DiskReading> disk(const std::string& at);
// The first internal battery of /sys/class/power_supply, in name order.
std::optional<BatteryReading> battery(const SystemRoots& roots = {});
// /proc/net/dev's counters of the physical interfaces; empty when nothing can be read.
std::map<std::string, InterfaceCounters> networkCounters(const SystemRoots& roots = {});

// An interface with a device behind it (/sys/class/net/<name>/device): not loopback, a bridge, a tunnel or any
// other interface made of software, whose traffic would count twice.
bool countsTowardNetwork(const SystemRoots& roots, const std::string& interface);

}  // namespace sorvel::VitalsReader
