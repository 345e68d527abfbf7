// A child process that keeps one processor busy until the test ends, and its processor time as the kernel's
// scheduler counts it (independently of /proc's tick counts).
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>

namespace sorvel::testing {

class BusyChild {
public:
    BusyChild() {
        char shell[] = "/bin/sh";
        char flag[] = "-c";
        char loop[] = "while :; do :; done";
        char* argv[] = {shell, flag, loop, nullptr};
        char* envp[] = {nullptr};
        if (::posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, argv, envp) != 0) {
            throw std::runtime_error("cannot start the busy child");
        }
    }
    ~BusyChild() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    BusyChild(const BusyChild&) = delete;
    BusyChild& operator=(const BusyChild&) = delete;

    pid_t pid() const { return pid_; }
    // Processor time used so far, in seconds.
    double cpuSeconds() const {
        clockid_t clock{};
        timespec time{};
        if (::clock_getcpuclockid(pid_, &clock) != 0 || ::clock_gettime(clock, &time) != 0) return -1;
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
    }

private:
    pid_t pid_ = 0;
};

}  // namespace sorvel::testing
