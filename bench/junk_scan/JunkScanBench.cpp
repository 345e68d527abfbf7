// Builds the junk fixture home scaled to a number of files (or, with --realistic, a home of a few large cache and
// build folders, many single log files and files no rule takes; --logs-only: those log files alone), then times the junk scan (discovery and measuring)
// and `du -s` over the folders the scan discovered, in alternating pairs on a warm cache, one figure a line.
// Each run gives its wall time and its CPU time (user + system, of all its threads or of the du process), as
// other work on the machine stretches the wall times.
#include "SorvelScanner/JunkScan/JunkScan.h"
#include "SorvelScanner/JunkScan/tests/FixtureHome.h"
#include "bench/FolderBench.h"
#include "bench/junk_scan/RealisticHome.h"
#include "platform/HeapGrowth.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double cpuSeconds(const struct rusage& usage) {
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double processCPUSeconds() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return cpuSeconds(usage);
}

struct Timing {
    double wall = 0;
    double cpu = 0;
};

// `du -s` over the paths, its output discarded; the wall and CPU time of the whole process.
Timing timeDu(const std::vector<std::string>& paths) {
    std::vector<char*> argv = {const_cast<char*>("du"), const_cast<char*>("-s")};
    for (const std::string& path : paths) argv.push_back(const_cast<char*>(path.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, "du", &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "junk_scan_bench: cannot run du\n");
        std::exit(1);
    }
    int status = 0;
    struct rusage usage {};
    wait4(child, &status, 0, &usage);
    const double seconds = secondsSince(start);
    posix_spawn_file_actions_destroy(&actions);
    return {seconds, cpuSeconds(usage)};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    sorvel::HeapGrowth::useLargeSteps();  // as the application does
    long long files = 200000;
    int runs = 5;
    long long walkWorkers = -1;  // the measuring's own choice unless given
    std::string root;
    enum class Shape { fixture, realistic, logsOnly } shape = Shape::fixture;
    const char* usage =
        "usage: junk_scan_bench EMPTY_FOLDER [--files N | --realistic | --logs-only] [--runs N] [--walk-workers N]\n";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--files" && i + 1 < argc)
            files = std::strtoll(argv[++i], nullptr, 10);
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--realistic")
            shape = Shape::realistic;
        else if (arg == "--logs-only")
            shape = Shape::logsOnly;
        else if (arg == "--walk-workers" && i + 1 < argc)
            walkWorkers = std::strtoll(argv[++i], nullptr, 10);
        else if (!arg.empty() && arg[0] != '-' && root.empty())
            root = arg;
        else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    if (runs < 1 || root.empty() || !std::filesystem::is_directory(root) || !std::filesystem::is_empty(root)) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    root = std::filesystem::canonical(root).string();

    const auto building = Clock::now();
    sorvel::JunkScanRequest request;
    if (shape == Shape::fixture) {
        // One file per folder first, to learn how the fixture scales, then the real build.
        int perFolder = 1;
        {
            const std::string probe = root + "/probe";
            const sorvel::testing::FixtureHome small(probe, 1);
            const long long fixed = small.filesWritten() - small.scaledFolders();
            perFolder =
                static_cast<int>(std::max(1LL, (files - fixed + small.scaledFolders() - 1) / small.scaledFolders()));
            std::filesystem::remove_all(probe);
        }
        const sorvel::testing::FixtureHome fixture(root + "/fixture", perFolder);
        std::printf("files_written %lld\n", static_cast<long long>(fixture.filesWritten()));
        std::printf("files_per_folder %d\n", perFolder);
        request = sorvel::testing::scanRequest(fixture);
    } else {
        const sorvel::bench::RealisticHome home(root + "/fixture", shape == Shape::logsOnly);
        std::printf("files_written %lld\n", home.filesWritten());
        request.home = home.home();
        request.runningProcesses = sorvel::RunningProcessSnapshot{{}, true};
        request.categories = sorvel::testing::allJunkCategories();
    }
    std::printf("build_seconds %.3f\n", secondsSince(building));

    // --walk-workers: the folder walks with that many workers, to see what starting them costs.
    sorvel::JunkScanContext context;
    if (walkWorkers >= 0)
        context.walkFolder = [walkWorkers](const sorvel::FileURL& root, const std::vector<std::string>& exclusions,
                                           const sorvel::ScanProgressFunction& progress, std::stop_token stop,
                                           sorvel::ProtectedDataGate* gate) {
            return sorvel::VolumeScanner(walkWorkers).scan(root, exclusions, progress, stop, gate);
        };
    auto scan = [&] {
        const double cpuStart = processCPUSeconds();
        const auto start = Clock::now();
        sorvel::JunkScanResult result = sorvel::JunkScan::scan(request, {}, context);
        const double wall = secondsSince(start);
        return std::pair{Timing{wall, processCPUSeconds() - cpuStart}, std::move(result)};
    };
    // A warm-up pass brings the tree into the page cache and names the folders du reads.
    const auto [warmSeconds, warm] = scan();
    std::vector<std::string> folders;
    for (const sorvel::FileURL& location : warm.discoveredRoots) folders.push_back(location.path);
    timeDu(folders);
    std::printf("locations %zu\n", folders.size());
    std::printf("candidates %zu\n", warm.candidates.size());
    std::printf("measured_bytes %lld\n", static_cast<long long>(warm.measuredBytes.value_or(0)));
    long long entries = 0;
    for (const auto& location : warm.performance.locations) entries += location.entries;
    std::printf("entries %lld\n", entries);

    std::vector<double> scanSeconds, duSeconds, scanCPU, duCPU, measuringSeconds;
    // The measuring half of a scan: its wall time less discovery's.
    const auto measuring = [&](std::pair<Timing, sorvel::JunkScanResult> run) {
        measuringSeconds.push_back(run.first.wall - run.second.performance.discoverySeconds);
        return run.first;
    };
    for (int run = 0; run < runs; ++run) {
        // Alternate which goes first, so that neither always meets the other's cache state.
        Timing ours, du;
        if (run % 2 == 0) {
            ours = measuring(scan());
            du = timeDu(folders);
        } else {
            du = timeDu(folders);
            ours = measuring(scan());
        }
        scanSeconds.push_back(ours.wall);
        duSeconds.push_back(du.wall);
        scanCPU.push_back(ours.cpu);
        duCPU.push_back(du.cpu);
        std::printf("pair %d scan %.3f du %.3f cpu scan %.3f du %.3f\n", run + 1, ours.wall, du.wall, ours.cpu, du.cpu);
    }
    std::printf("scan_median_seconds %.3f\n", median(scanSeconds));
    std::printf("du_median_seconds %.3f\n", median(duSeconds));
    std::printf("scan_median_cpu_seconds %.3f\n", median(scanCPU));
    std::printf("measuring_median_seconds %.3f\n", median(measuringSeconds));
    std::printf("du_median_cpu_seconds %.3f\n", median(duCPU));
    // Ratios pair by pair: their median and spread, as a load that comes and goes skews both runs of a pair alike.
    const auto pairRatios = [](const char* name, const std::vector<double>& ours, const std::vector<double>& du) {
        std::vector<double> ratios;
        for (size_t i = 0; i < ours.size(); ++i)
            if (du[i] > 0) ratios.push_back(ours[i] / du[i]);
        if (ratios.empty()) return;
        std::printf("%s %.2f lowest %.2f highest %.2f\n", name, median(ratios),
                    *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    };
    pairRatios("wall_ratio_median", scanSeconds, duSeconds);
    pairRatios("cpu_ratio_median", scanCPU, duCPU);
    // Where the last scan's time went: discovery, the folder walks, and the rest of the measuring.
    const auto [lastSeconds, last] = scan();
    double walks = 0, checks = 0, fileLocations = 0;
    for (const auto& location : last.performance.locations) {
        walks += location.enumerationSeconds;
        (location.enumerationSeconds > 0 ? checks : fileLocations) += location.checkingSeconds;
    }
    std::printf("phase_scan_seconds %.3f\n", lastSeconds.wall);
    std::printf("phase_discovery_seconds %.3f\n", last.performance.discoverySeconds);
    std::printf("phase_folder_walk_seconds %.3f\n", walks);
    std::printf("phase_folder_check_seconds %.3f\n", checks);
    std::printf("phase_single_file_seconds %.3f\n", fileLocations);
    std::printf("peak_rss_kib %ld\n", sorvel::bench::peakResidentKiB());
    std::filesystem::remove_all(root + "/fixture");
    return 0;
}
