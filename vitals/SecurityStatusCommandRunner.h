// Runs one security setting's status tool and collects what it says, bounded in time and size.
#pragma once

#include "vitals/SecurityReading.h"

#include <cstddef>
#include <string>

namespace sorvel::SecurityStatusCommandRunner {

// Contract
//
// The tool runs through Subprocess: exactly the control's path and arguments, no shell, an environment of exactly
// LC_ALL=C, LANG=C and PATH=/usr/bin:/usr/sbin:/bin:/sbin, standard input from /dev/null, standard output and
// error interleaved in one pipe. A tool that is not there as an executable regular file is recognised before
// anything is started and gives `unavailable`, as does one that cannot be started or whose output is not UTF-8.
// More than `outputLimit` bytes give `outputLimit`, and the tool is stopped; no completion within `timeout`
// seconds gives `timedOut`, and the tool is stopped. Stopping sends SIGTERM to its process group, then SIGKILL
// to what is left 0.25 s later. Blocks the calling thread (at most about 3.5 s); never throws.

inline constexpr std::size_t outputLimit = 8192;
inline constexpr double timeout = 3;

// `toolRoot` is put before the control's path: empty for the system's own tools, a fixture folder in tests.
SecurityCommandResult run(SecurityControl control, const std::string& toolRoot = {});

}  // namespace sorvel::SecurityStatusCommandRunner
