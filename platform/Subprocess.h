// A program the system runs for itself (status and service commands): started with posix_spawn, no shell, a fixed
// environment, standard input from /dev/null, its output captured up to a limit and a time-out after which it is
// killed. These are processes Sorvel started, never a user's app.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace sorvel::Subprocess {

struct Options {
    std::vector<std::string> environment = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C"};
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    std::size_t outputLimit = 64 * 1024;  // of standard output and standard error together
};

struct Outcome {
    bool started = false;  // false: the program could not be started (`error` says why)
    bool timedOut = false;  // killed at the time-out
    int exitStatus = -1;  // the exit code, or -1 when it did not exit normally
    std::string output;  // standard output then standard error, interleaved as they came, cut at the limit
    std::string error;

    bool succeeded() const { return started && !timedOut && exitStatus == 0; }
};

// Runs `arguments` (the program's absolute path first) and waits for it to end.
Outcome run(const std::vector<std::string>& arguments, const Options& options = {});

}  // namespace sorvel::Subprocess
