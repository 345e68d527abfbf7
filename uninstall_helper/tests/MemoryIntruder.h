// A process of a client's user that tries to reach into the client from its very start, as the daemon tests run it
// beside the genuine client and the real application.
#pragma once

#include "ChildProcess.h"

#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace sorvel::testing::helper {

// One line on standard output, written at once (a forked test process must not flush the test's own buffer).
inline void say(const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const auto written = ::write(1, text.data(), text.size());
}

// A process of the client's user that traces `client` from before it starts the client program, opens its memory
// at the exec and stops tracing it; once `go` is readable it writes into the client through what it opened (the
// first bytes of its arguments, with what they hold). Says what it could do.
[[noreturn]] inline void writeIntoAtItsStart(pid_t client, int attached, int go) {
    ::close(0);
    int status = 0;
    if (::ptrace(PTRACE_SEIZE, client, nullptr, PTRACE_O_TRACEEXEC) != 0 || ::write(attached, "a", 1) != 1 ||
        ::waitpid(client, &status, __WALL) != client || status >> 8 != (SIGTRAP | (PTRACE_EVENT_EXEC << 8)))
        ::_exit(1);
    const std::string process = "/proc/" + std::to_string(client);
    const UniqueFd memory(::open((process + "/mem").c_str(), O_RDWR | O_CLOEXEC));
    const std::string statText = fileText(process + "/stat");
    std::istringstream stat(statText.substr(statText.rfind(')') + 2));
    std::uint64_t arguments = 0;
    for (int field = 3; field <= 48; ++field) {
        std::string text;
        stat >> text;
        if (field == 48) arguments = std::strtoull(text.c_str(), nullptr, 10);
    }
    say(memory ? "intruder opened its memory" : "intruder cannot open its memory");
    ::ptrace(PTRACE_DETACH, client, nullptr, nullptr);
    char signal = 0;
    if (!memory || ::read(go, &signal, 1) != 1) ::_exit(0);
    char bytes[8];
    const auto at = static_cast<off_t>(arguments);
    const bool wrote = ::pread(memory.get(), bytes, sizeof bytes, at) == sizeof bytes &&
                       ::pwrite(memory.get(), bytes, sizeof bytes, at) == sizeof bytes;
    say(wrote ? "intruder wrote into it" : "intruder cannot write into it");
    ::_exit(0);
}

// For a launch's `beforeExec`: forks the intruder, which watches this process start its program and writes into it
// once `go` is readable. Its lines go to the process's standard output, before the program's first.
inline void startWatchedByIntruder(int go) {
    // Changing to the account made the process non-dumpable; as any process of the user it starts dumpable.
    int attached[2];
    if (::prctl(PR_SET_DUMPABLE, 1) != 0 || ::pipe2(attached, O_CLOEXEC) != 0) ::_exit(125);
    const pid_t client = ::getpid();
    if (::fork() == 0) writeIntoAtItsStart(client, attached[1], go);
    char signal = 0;
    if (::read(attached[0], &signal, 1) != 1) ::_exit(125);
}

}  // namespace sorvel::testing::helper
