// Scans one folder, finds its duplicate files and prints the groups, then its figures, one a line.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "SorvelScanner/Duplicates/DuplicateFinder.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"

namespace {

[[noreturn]] void usage() {
    std::fprintf(stderr, "usage: duplicates_bench PATH [--quiet]\n");
    std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    std::string path;
    bool quiet = false;  // figures only, for timing runs
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--quiet")
            quiet = true;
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
        store = sorvel::VolumeScanner().scan(sorvel::FileURL(path, true), {});
    } catch (const sorvel::ScanError&) {
        std::fprintf(stderr, "duplicates_bench: cannot scan %s\n", path.c_str());
        return 1;
    }
    const auto scanned = Clock::now();
    const sorvel::DuplicateAnalysis analysis = sorvel::DuplicateFinder::analyze(*store, {});
    const auto end = Clock::now();

    long long files = 0;
    for (const auto& group : analysis.groups) {
        files += static_cast<long long>(group.files.size());
        if (quiet) continue;
        for (const auto& file : group.files) {
            std::fwrite(file.url.path.data(), 1, file.url.path.size(), stdout);
            std::fputc('\n', stdout);
        }
        std::fputc('\n', stdout);
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("groups %zu\n", analysis.groups.size());
    std::printf("files %lld\n", files);
    std::printf("checked %lld\n", static_cast<long long>(analysis.filesChecked));
    std::printf("skipped %lld\n", static_cast<long long>(analysis.skippedCount));
    std::printf("scan_seconds %.3f\n", std::chrono::duration<double>(scanned - start).count());
    std::printf("seconds %.3f\n", std::chrono::duration<double>(end - start).count());
    std::printf("peak_rss_kib %ld\n", usage.ru_maxrss);
    return 0;
}
