// Scans one folder, finds its duplicate files and prints the groups, then its figures, one a line.
#include <chrono>
#include <cstdio>
#include <string_view>

#include "SorvelScanner/Duplicates/DuplicateFinder.h"
#include "bench/FolderBench.h"
#include "platform/HeapGrowth.h"

// Clock and processor readings before the scan, between scan and analysis, and after the analysis
// split the cost into phases. All printing comes after the last of them, so writing long lists
// does not lengthen the times. A folder that cannot be scanned ends the program in scanOrExit with
// status 1, before any figure is printed.
int main(int argc, char** argv) {
    sorvel::HeapGrowth::useLargeSteps();  // as the application does
    bool quiet = false;  // figures only, for timing runs
    // Answering false for anything but --quiet leaves the argument to folderArgument, which takes
    // it as the path or ends with status 2; the flag may therefore stand before or after the path.
    const std::string path =
        sorvel::bench::folderArgument(argc, argv, "duplicates_bench PATH [--quiet]", [&](std::string_view arg, int&) {
            if (arg != "--quiet") return false;
            quiet = true;
            return true;
        });

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const double startCpu = sorvel::bench::cpuSeconds();
    const auto store = sorvel::bench::scanOrExit("duplicates_bench", sorvel::VolumeScanner(), path);
    const auto scanned = Clock::now();
    const double scannedCpu = sorvel::bench::cpuSeconds();
    const sorvel::DuplicateAnalysis analysis = sorvel::DuplicateFinder::analyze(*store, {});
    const auto end = Clock::now();
    const double endCpu = sorvel::bench::cpuSeconds();

    long long files = 0;
    for (const auto& group : analysis.groups) {
        // Counts whole groups, so groups of two and three files add up to 5.
        files += static_cast<long long>(group.files.size());
        if (quiet) continue;
        for (const auto& file : group.files) {
            std::fwrite(file.url.path.data(), 1, file.url.path.size(), stdout);
            std::fputc('\n', stdout);
        }
        std::fputc('\n', stdout);
    }
    std::printf("groups %zu\n", analysis.groups.size());
    std::printf("files %lld\n", files);
    std::printf("checked %lld\n", static_cast<long long>(analysis.filesChecked));
    std::printf("skipped %lld\n", static_cast<long long>(analysis.skippedCount));
    std::printf("scan_seconds %.3f\n", std::chrono::duration<double>(scanned - start).count());
    // Covers scan and analysis together: a 2 s scan and a 3 s analysis print 2.000 above and 5.000
    // here.
    std::printf("seconds %.3f\n", std::chrono::duration<double>(end - start).count());
    std::printf("scan_cpu_seconds %.3f\n", scannedCpu - startCpu);
    // Summed over all threads, so this can exceed the elapsed seconds.
    std::printf("cpu_seconds %.3f\n", endCpu - startCpu);
    std::printf("peak_rss_kib %ld\n", sorvel::bench::peakResidentKiB());
    return 0;
}
