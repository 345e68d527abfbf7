// Scans one folder with the volume scanner and prints its totals, wall time and peak memory, one figure a line.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "SorvelScanner/Scanning/VolumeScanner.h"

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: scan_bench PATH [--workers N]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    long long workers = 0;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--workers" && i + 1 < argc)
            workers = std::strtoll(argv[++i], nullptr, 10);
        else if (!arg.empty() && arg[0] != '-' && path.empty())
            path = arg;
        else
            usage();
    }
    if (path.empty()) usage();

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::shared_ptr<sorvel::NodeStore> store;
    try {
        store = sorvel::VolumeScanner(workers).scan(sorvel::FileURL(path, true), {});
    } catch (const sorvel::ScanError&) {
        std::fprintf(stderr, "scan_bench: cannot scan %s\n", path.c_str());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    long long unreadable = 0;
    for (sorvel::NodeID id = 0; id < store->count(); ++id)
        unreadable += store->flags(id).contains(sorvel::FileFlags::unreadable);
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);

    std::printf("nodes %lld\n", static_cast<long long>(store->count()));
    std::printf("files %lld\n", static_cast<long long>(store->fileCount(0)));
    std::printf("logical %lld\n", static_cast<long long>(store->aggregatedSize(0, sorvel::SizeMode::logical)));
    std::printf("physical %lld\n", static_cast<long long>(store->aggregatedSize(0, sorvel::SizeMode::physical)));
    std::printf("unreadable %lld\n", unreadable);
    std::printf("seconds %.3f\n", seconds);
    std::printf("peak_rss_kib %ld\n", usage.ru_maxrss);
    return 0;
}
