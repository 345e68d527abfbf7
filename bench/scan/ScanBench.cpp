// Scans one folder with the volume scanner and prints its totals, wall time and peak memory, one figure a line.
// With --refresh-children it then refreshes that scan with every folder directly inside the root named as changed
// (what a cleanup of that many sibling locations hands the Files section) and prints that time too.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "SorvelScanner/Scanning/SelectiveScanRefresh.h"
#include "bench/FolderBench.h"
#include "platform/HeapGrowth.h"

int main(int argc, char** argv) {
    sorvel::HeapGrowth::useLargeSteps();  // as the application does
    long long workers = 0;
    bool refreshChildren = false;
    const std::string path = sorvel::bench::folderArgument(
        argc, argv, "scan_bench PATH [--workers N] [--refresh-children]", [&](std::string_view arg, int& i) {
            if (arg == "--refresh-children") return refreshChildren = true;
            if (arg != "--workers" || i + 1 >= argc) return false;
            workers = std::strtoll(argv[++i], nullptr, 10);
            return true;
        });

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto store = sorvel::bench::scanOrExit("scan_bench", sorvel::VolumeScanner(workers), path);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    long long unreadable = 0;
    for (sorvel::NodeID id = 0; id < store->count(); ++id)
        unreadable += store->flags(id).contains(sorvel::FileFlags::unreadable);

    std::printf("nodes %lld\n", static_cast<long long>(store->count()));
    std::printf("files %lld\n", static_cast<long long>(store->fileCount(0)));
    std::printf("logical %lld\n", static_cast<long long>(store->aggregatedSize(0, sorvel::SizeMode::logical)));
    std::printf("physical %lld\n", static_cast<long long>(store->aggregatedSize(0, sorvel::SizeMode::physical)));
    std::printf("unreadable %lld\n", unreadable);
    std::printf("seconds %.3f\n", seconds);
    const auto usage = store->memoryUsage();
    std::printf("store_bytes %zu (columns %zu, names %zu, identities %zu)\n", usage.total(), usage.columnBytes,
                usage.nameBytes, usage.identityBytes);
    std::printf("peak_rss_kib %ld\n", sorvel::bench::peakResidentKiB());
    if (!refreshChildren) return 0;

    std::vector<sorvel::FileURL> changed;
    for (sorvel::NodeID id = 0; id < store->count(); ++id)
        if (store->parentID(id) == store->root() && store->isDirectory(id)) changed.emplace_back(store->path(id), true);
    const auto refreshStart = Clock::now();
    const auto refreshed = sorvel::selectiveScanRefresh(sorvel::VolumeScanner(workers), store, changed, {}, {});
    std::printf("refresh_changed_places %zu\n", changed.size());
    std::printf("refresh_seconds %.3f (full scan: %s)\n",
                std::chrono::duration<double>(Clock::now() - refreshStart).count(),
                refreshed.usedFullScan ? "yes" : "no");
    return 0;
}
