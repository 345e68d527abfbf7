// The activity monitor's own readings of the whole machine and of each process, kept apart from the vitals
// sampler's: network traffic counts every interface but loopback. Memory in use is the sampler's one figure.
#pragma once

#include "vitals/KernelFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvel {

// One application the monitor lists.
struct ActivityApplication {
    std::int32_t processID = 0;
    std::optional<std::string> localizedName;

    bool operator==(const ActivityApplication&) const = default;
};

// What one process has used.
struct ProcessUsage {
    std::uint64_t cpuNanoseconds = 0;  // user plus system time so far
    std::uint64_t residentBytes = 0;
    std::uint64_t start = 0;  // its start time in clock ticks since boot: tells it from a later one with its id

    bool operator==(const ProcessUsage&) const = default;
};

namespace ActivityReader {

// (busy, total) processor ticks of /proc/stat: busy is user, system and nice time.
std::optional<std::pair<std::uint64_t, std::uint64_t>> processorTicks(const SystemRoots& roots = {});
// Total less available memory (/proc/meminfo), in bytes: the figure the menu bar shows too.
std::optional<std::uint64_t> memoryInUse(const SystemRoots& roots = {});
// Bytes received plus sent over every interface of /proc/net/dev but loopback, down ones too.
std::optional<std::uint64_t> networkTotal(const SystemRoots& roots = {});
// One read of /proc/<pid>/stat (its resident size is statm's); nothing once the process is gone.
std::optional<ProcessUsage> processUsage(std::int32_t processID, const SystemRoots& roots = {});
// Every process of /proc, named by its command name, in process order; a name the kernel cut to 15 bytes is the
// program's whole name (its executable's, else its command line's) where that begins with it.
std::vector<ActivityApplication> processes(const SystemRoots& roots = {});

}  // namespace ActivityReader

}  // namespace sorvel
