// The running apps and the user's processes as the cleanup engine's checks read them, right before each item.
// Listing them reads every process of the user, a cost per item that grew with the machine's processes; here one
// listing serves on, and is read again exactly where something may have changed:
// - a process started since (the kernel handed out a process id) is read alone and added, and read again each time
//   until the next whole listing (read between its start and its exec it still showed its parent's program);
// - after `reuseWindow`, or when the kernel's count of ids cannot tell what started, everything is listed afresh;
// - forget() drops it all (the engine does after any refusal and at the start of a run).
// A process that ended stays listed until the next fresh listing, so what a reused listing lets through a fresh one
// lets through too; a process that was already running and then runs another program (or changes its working
// folder) is seen at most `reuseWindow` late.
#pragma once

#include "SorvelScanner/Developer/DeveloperProcessSnapshot.h"
#include "SorvelScanner/RunningApps/RunningApplication.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace sorvel {

class ProcessObservation {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds reuseWindow{250};
    // More processes started within one window than this, and everything is listed afresh.
    static constexpr std::size_t maxYoung = 1024;

    // What it reads; tests hand in their own.
    struct Sources {
        std::function<std::vector<RunningApplication>()> applications;
        std::function<std::vector<RunningApplication>(const std::vector<std::int32_t>&)> applicationsAmong;
        std::function<RunningProcessSnapshot()> processes;
        std::function<RunningProcessSnapshot(const std::vector<std::int32_t>&)> processesAmong;
        std::function<DeveloperProcessSnapshot()> developer;
        std::function<DeveloperProcessSnapshot(const std::vector<std::int32_t>&)> developerAmong;
        std::function<std::optional<std::int32_t>()> mark;
        std::function<std::optional<std::vector<std::int32_t>>(std::int32_t since, std::int32_t now)> started;
        std::function<Clock::time_point()> now;
    };
    // The system's own.
    static Sources system();

    explicit ProcessObservation(Sources sources = system()) : sources_(std::move(sources)) {}

    // Any thread. Throws RunningApplicationsUnreadable as the whole listing does.
    std::vector<RunningApplication> applications();
    RunningProcessSnapshot processes();
    DeveloperProcessSnapshot developer();
    void forget();

private:
    // Brings what is kept up to now: drops it, or adds the processes started since it was read.
    void catchUp();
    void dropAll(std::optional<std::int32_t> mark, Clock::time_point now);

    Sources sources_;
    std::mutex mutex_;
    std::optional<std::int32_t> mark_;  // the kernel's last id when what is kept was first read
    Clock::time_point readAt_{};
    std::vector<std::int32_t> young_;  // started since the last whole listing, ascending
    std::optional<std::vector<RunningApplication>> applications_;
    std::optional<RunningProcessSnapshot> processes_;
    std::optional<DeveloperProcessSnapshot> developer_;
};

}  // namespace sorvel
