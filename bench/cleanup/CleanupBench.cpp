// The cleanup engine as Home drives it: a junk scan of a home holding N cache locations (three small files each),
// then every reviewable location cleaned in one run with the engine's own checks, running owners and tools read from
// /proc right before each item. Only the run is timed.
//   cleanup_bench make HOME N      makes the locations under HOME/Library/Caches
//   cleanup_bench clean HOME       scans HOME and cleans its cache locations; prints the run's seconds
//   cleanup_bench busy SECONDS     maps, touches and unmaps memory in a loop for SECONDS, as a compiler does
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/JunkScan/JunkScan.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"
#include "platform/MainThreadExecutor.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;
    return 0;
}

// The main thread of this program: it sleeps until a step is posted, as the application's event loop does.
class WaitingExecutor : public sorvel::MainThreadExecutor {
public:
    void post(Work work) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        posted_.notify_one();
    }
    // Runs the next step posted, waiting for one at most until `until`.
    void runNext(Clock::time_point until = Clock::time_point::max()) {
        Work work;
        {
            std::unique_lock lock(mutex_);
            if (!posted_.wait_until(lock, until, [this] { return !queue_.empty(); })) return;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        work();
    }

private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Work> queue_;
};

int make(const std::string& home, int count) {
    const std::string caches = home + "/Library/Caches/";
    std::filesystem::create_directories(caches);
    std::string bytes(2000, 'x');
    for (int i = 0; i < count; ++i) {
        const std::string folder = caches + "local.bench.cache-" + std::to_string(i);
        std::filesystem::create_directory(folder);
        for (int file = 0; file < 3; ++file) {
            std::ofstream out(folder + "/f" + std::to_string(file), std::ios::binary);
            out.write(bytes.data(), 300 + file * 700);
        }
    }
    return 0;
}

int clean(const std::string& home) {
    sorvel::JunkScanRequest request;
    request.home = sorvel::FileURL(home, true);
    request.includeSystemLocations = false;
    request.categories = {sorvel::JunkCategories::allCases.begin(), sorvel::JunkCategories::allCases.end()};
    const sorvel::JunkScanResult result = sorvel::JunkScan::scan(request, {});
    std::vector<sorvel::JunkCandidate> candidates;
    const std::string caches = home + "/Library/Caches/local.bench.cache-";
    for (const sorvel::JunkCandidate& candidate : result.candidates)
        if (candidate.url.path.starts_with(caches) && candidate.canReview) candidates.push_back(candidate);

    WaitingExecutor executor;
    sorvel::OperationLock lock([](std::string_view) {});
    sorvel::CleanupCoordinator::Providers providers;
    providers.watchInterval = std::chrono::milliseconds(0);
    // For a profile: the engine without reading any process.
    if (std::getenv("CLEANUP_BENCH_NO_PROCESSES")) {
        providers.runningApplications = [] { return std::vector<sorvel::RunningApplication>{}; };
        providers.runningProcesses = [] { return sorvel::RunningProcessSnapshot{{"none"}, true}; };
        providers.developerProcesses = [] { return sorvel::DeveloperProcessSnapshot::testing({}, true); };
        providers.forgetProcesses = [] {};
    }
    const std::string scratch = home + "/../cleanup-bench-state";
    std::filesystem::create_directories(scratch + "/journals");
    sorvel::CleanupCoordinator engine(sorvel::FileURL(home, true), sorvel::FileURL(scratch + "/journals", true),
                                      std::nullopt, std::move(providers), lock, executor, [](std::string_view) {});
    const double before = residentMegabytes();
    std::optional<sorvel::CleanupOutcome> outcome;
    const auto started = Clock::now();
    engine.cleanJunk(std::move(candidates), true, {}, [&](const sorvel::CleanupOutcome& done) { outcome = done; });
    std::optional<Clock::time_point> deleting;
    while (!outcome) {
        executor.runNext();
        if (!deleting && engine.progress.get() &&
            engine.progress.get()->phase == sorvel::CleanupProgress::Phase::deleting)
            deleting = Clock::now();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (deleting)
        std::printf("checked in %.3f s, deleted in %.3f s\n",
                    std::chrono::duration<double>(*deleting - started).count(),
                    std::chrono::duration<double>(Clock::now() - *deleting).count());
    // The run frees its records on a worker after its outcome, then gives the heaps' free pages back.
    const auto settled = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < settled) executor.runNext(settled);
    std::printf("cleaned %lld of %zu locations in %.3f s; resident %.0f MB before, %.0f MB 3 s after\n",
                static_cast<long long>(outcome->deletedCount()), outcome->entries.size(), seconds, before,
                residentMegabytes());
    for (const auto& entry : outcome->entries)
        if (entry.status != sorvel::CleanupStatus::deleted) {
            std::printf("not deleted: %s: %s\n", entry.url.path.c_str(), entry.message.c_str());
            break;
        }
    return outcome->deletedCount() == static_cast<std::int64_t>(outcome->entries.size()) ? 0 : 1;
}

// What a compiler does to its memory map: maps, writes and unmaps, taking its map's lock for writing each time.
int busy(double seconds) {
    // Ends with whoever started it, however that one ends.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) return 1;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    std::size_t size = 1u << 20;
    while (Clock::now() < until) {
        for (int i = 0; i < 64; ++i) {
            void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED) return 1;
            for (std::size_t at = 0; at < size; at += 4096) static_cast<char*>(memory)[at] = 1;
            ::munmap(memory, size);
            size = size >= (16u << 20) ? (1u << 20) : size * 2;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "make" && argc == 4) return make(argv[2], std::atoi(argv[3]));
    if (mode == "clean" && argc == 3) return clean(argv[2]);
    if (mode == "busy" && argc == 3) return busy(std::atof(argv[2]));
    std::fprintf(stderr, "usage: cleanup_bench make HOME N | clean HOME | busy SECONDS\n");
    return 2;
}
