// Runs one outside program that the system starts for itself (a tool's cleanup command, a status query), or
// starts one left to live on its own.
#pragma once

// Contract
//
// The program is started with posix_spawn at exactly the given path (no shell, no search path), with exactly
// the given environment (nothing is inherited), the given working folder, standard input from /dev/null,
// standard output and standard error interleaved into one pipe, every other descriptor closed, default signal
// handling and an empty signal mask, as the leader of a process group of its own.
//
// run() blocks the calling thread until the program has ended and been reaped; nothing polls: it waits on the
// output pipe, the process's pidfd and a wake-up descriptor that a stop request writes to. The output callback
// is called on that thread with everything kept so far (the last `outputLimit` bytes, raw) after each chunk.
//
// Stopping. When the time-out passes, or a stop is requested, the whole process group gets `stopSignal`; a
// group still alive `killGrace` later gets SIGKILL, and so does what is left of a stopped group when its leader
// ends. Once the program has ended, output still arriving (from a child that kept the pipe open) is read for at
// most `drainLimit`; then the pipe is closed and the result returned. Every descriptor is closed on every path.

#include "platform/SorvelError.h"

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

// The program could not be started; the text is the system's description of why.
class SubprocessError : public SorvelError {
public:
    using SorvelError::SorvelError;
};

namespace Subprocess {

using Seconds = std::chrono::duration<double>;

struct Request {
    std::string executable;  // an absolute path, started as it is
    std::vector<std::string> arguments = {};  // after the program's own name
    std::map<std::string, std::string> environment = {};  // the whole environment
    std::string directory = "/";
    Seconds timeout{1800};
    std::size_t outputLimit = 65536;
    int stopSignal = SIGTERM;
    Seconds killGrace{10};
    Seconds drainLimit{2};
    std::function<void(std::string_view captured)> output = {};
    std::stop_token stop = {};
};

struct Result {
    int status = 0;  // the exit code, or the number of the signal that ended the program
    bool exited = false;  // ended by itself with an exit code (not by a signal)
    std::string output;  // the last `outputLimit` bytes the program wrote, raw
    bool cancelled = false;  // a stop was requested while it ran
    bool timedOut = false;  // the time-out found it still running
    bool killed = false;  // it outlasted the stop signal's grace and its group got SIGKILL

    bool operator==(const Result&) const = default;
};

// Throws SubprocessError when the program cannot be started, CancellationError when the stop was requested
// before it started.
Result run(const Request& request);

// A program left to live on its own (an app the user opens), unlike every other here: started at exactly
// `executable` with `arguments` after its own name and exactly `environment` (the caller's own, when the program
// is the user's), in the caller's working folder with the caller's standard input, output and error, every other
// descriptor closed, default signal handling and an empty signal mask, in a session of its own. Nothing waits for
// it, times it or stops it: the caller reaps it or ends first. Throws SubprocessError when it cannot be started.
pid_t startDetached(const std::string& executable, const std::vector<std::string>& arguments, char* const* environment);
// As startDetached, the program being the file open at `program` (an O_PATH descriptor will do), started through
// that descriptor (kept open in the program as descriptor 3), so no link or rename of its path since it was opened
// puts another program there. The program is given `executable` as its own name; a script's interpreter, though,
// is handed the descriptor's /proc path as the script's name.
pid_t startDetachedFrom(int program, const std::string& executable, const std::vector<std::string>& arguments,
                        char* const* environment);

}  // namespace Subprocess

}  // namespace sorvel
