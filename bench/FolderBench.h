// What the folder benchmarks share: their one folder argument, the folder's scan and the peak memory figure.
#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "SorvelScanner/Scanning/VolumeScanner.h"

namespace sorvel::bench {

// The one folder argument. `option` takes any other argument (and may consume the next one, advancing the
// index), answering false when it does not know it; then, as on a missing folder, `usageLine` is printed and
// the program ends with status 2.
inline std::string folderArgument(int argc, char** argv, const char* usageLine,
                                  const std::function<bool(std::string_view argument, int& index)>& option) {
    const auto usage = [usageLine] {
        std::fprintf(stderr, "usage: %s\n", usageLine);
        std::exit(2);
    };
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (option(arg, i)) continue;
        if (!arg.empty() && arg[0] != '-' && path.empty())
            path = arg;
        else
            usage();
    }
    if (path.empty()) usage();
    return path;
}

// The folder's tree; when it cannot be scanned, a message and the end of the program with status 1.
inline std::shared_ptr<NodeStore> scanOrExit(const char* program, const VolumeScanner& scanner,
                                             const std::string& path) {
    try {
        return scanner.scan(FileURL(path, true), {});
    } catch (const ScanError&) {
        std::fprintf(stderr, "%s: cannot scan %s\n", program, path.c_str());
        std::exit(1);
    }
}

// The largest resident set the process has had so far, in KiB.
inline long peakResidentKiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The processor time of every thread of the process so far, user and system, in seconds.
inline double cpuSeconds() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace sorvel::bench
