// Takes the activity monitor's readings with every process of /proc listed, as a screen left open would every two
// seconds, and prints the processor time (user plus system) and wall time one reading costs, after a first one
// that primes the rates:
//   activity_sample_bench [--samples N]
// Output: "<processes> processes, <cpu ms> ms processor time and <wall ms> ms per reading".

#include "vitals/ActivityMonitor.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

double processorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 20;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--samples") == 0 && i + 1 < argc) {
            samples = std::max(1, std::stoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: activity_sample_bench [--samples N]\n");
            return 2;
        }
    }
    sorvel::ActivityMonitor monitor{
        {sorvel::systemActivityClock(), [] { return sorvel::ActivityReader::processes(); }}};
    monitor.sample();
    const double processorStart = processorSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    for (int i = 0; i < samples; ++i) monitor.sample();
    const double processor = (processorSeconds() - processorStart) / samples;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count() / samples;
    std::printf("%zu processes, %.3f ms processor time and %.3f ms per reading\n", monitor.apps->size(),
                processor * 1000, wall * 1000);
    return monitor.processCPU->empty() ? 1 : 0;
}
