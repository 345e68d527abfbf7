// A developer tool's own cleanup command run under the cleanup engine's one-operation lock.
#pragma once

#include "SorvelScanner/Developer/DeveloperCommandAvailability.h"
#include "SorvelScanner/Developer/DeveloperCommandResult.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace sorvel {

class CleanupCoordinator;

// A tool's own cleanup command's run: its result, or the text of why it did not run.
struct ToolCommandOutcome {
    std::optional<DeveloperCommandResult> result;
    std::string failure;
    bool stoppedBeforeStart = false;  // stopped before the tool ran: nothing was removed
};

// Runs a tool's own cleanup command for the engine's home under the one-operation lock, labelled "Running
// <command>…", off the main thread; records what it freed, gives the lock back on every path, announces the folders
// a tool that ran may have changed, then calls `completion` on the main thread. False, and nothing runs, while the
// lock is held. `processes` absent: the engine's own source. Main thread only.
bool runToolCommand(CleanupCoordinator& engine, DeveloperCommandAvailability availability,
                    std::function<RunningProcessSnapshot()> processes,
                    std::function<void(const std::string& output)> output, std::stop_token stop,
                    std::function<void(const ToolCommandOutcome&)> completion);

}  // namespace sorvel
