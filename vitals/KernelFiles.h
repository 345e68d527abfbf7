// The kernel's text files the readings come from (/proc and /sys), read whole and parsed. Nothing here throws:
// a file that cannot be read or parsed gives nothing.
#pragma once

#include "vitals/Vitals.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

// Where the readers find the kernel's tables: the real ones, or fixture folders laid out the same way.
struct SystemRoots {
    std::string proc = "/proc";
    std::string sys = "/sys";

    bool operator==(const SystemRoots&) const = default;
};

namespace KernelFiles {

// The whole text of a small kernel file, at most 1 MiB; links are followed (sysfs is made of them).
std::optional<std::string> read(const std::string& path);
// The first line without its line feed.
std::optional<std::string> readLine(const std::string& path);
std::optional<std::int64_t> readInteger(const std::string& path);

// The aggregate "cpu" line of /proc/stat as the four tick counters: irq and softirq count as system time,
// iowait as idle; steal (time the processor served someone else) is left out.
std::optional<CPUTicks> parseCPUTicks(std::string_view stat);
// /proc/meminfo: every "Name: value [kB]" line, in bytes.
std::map<std::string, std::uint64_t, std::less<>> parseMemInfo(std::string_view meminfo);
// /proc/net/dev: the byte counters of every interface, 64 bits as the kernel keeps them.
std::map<std::string, InterfaceCounters> parseNetDev(std::string_view netDev);
// /proc/pressure/memory as a pressure level (1 normal, 2 warning, 4 critical); nothing when not parsed.
std::optional<std::int32_t> parsePressureLevel(std::string_view pressure);

// The share of the last ten seconds in which some task waited for memory that makes the pressure a warning,
// and in which every task waited that makes it critical, in percent.
inline constexpr double warningStallPercent = 10.0;
inline constexpr double criticalStallPercent = 10.0;

}  // namespace KernelFiles

}  // namespace sorvel
