// Takes one sample of the vitals at a time and keeps the counters of the last, so that processor use and
// network rates are computed between two samples. A value: not for two threads at once.
#pragma once

#include "vitals/KernelFiles.h"
#include "vitals/Vitals.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace sorvel {

class VitalsSampler {
public:
    using Date = std::chrono::system_clock::time_point;

    // The kernel's tables under `roots`; the disk reading is of the volume holding `home` (the user's home folder
    // when empty).
    explicit VitalsSampler(SystemRoots roots = {}, std::string home = {});

    // The sample at `now`, which the caller reads from its clock: the sampler never reads one. The first sample
    // has no processor use and no rates; an owner that wants to start over makes a new sampler.
    Vitals sample(Date now);

private:
    SystemRoots roots_;
    std::string home_;
    std::optional<CPUTicks> lastTicks_;
    std::optional<std::map<std::string, InterfaceCounters>> lastNetwork_;
    std::optional<Date> lastDate_;
};

}  // namespace sorvel
