// A developer tool's own cleanup command under the engine's one-operation lock.
#include "CleanupCoordinator.h"

#include "SorvelScanner/Developer/DeveloperToolCommands.h"
#include "platform/CancellationError.h"

#include <exception>

namespace sorvel {

// Returns false, without ever calling `completion`, when the lock is already held. True means the
// command was handed to a worker and the result arrives through `completion`.
bool CleanupCoordinator::runToolCommand(DeveloperCommandAvailability availability,
                                        std::function<RunningProcessSnapshot()> processes,
                                        std::function<void(const std::string& output)> output, std::stop_token stop,
                                        std::function<void(const ToolCommandOutcome&)> completion) {
    const auto token = beginExternalOperation("Running " + availability.command.displayCommand + "\u2026");
    if (!token) return false;
    if (!processes) processes = providers_.runningProcesses;
    // Shared by both closures: the worker step fills it, and the finishing step reads it
    // afterwards.
    auto outcome = std::make_shared<ToolCommandOutcome>();
    background(
        [availability = std::move(availability), home = home_, processes = std::move(processes),
         output = std::move(output), stop = std::move(stop), outcome, run = providers_.toolCommand] {
            try {
                outcome->result = run ? run(availability, home, processes, output, stop)
                                      : DeveloperToolCommands::run(availability, home, processes, output, stop);
            } catch (const CancellationError& error) {
                // Kept apart from other failures, so the caller can tell a stop from an error.
                outcome->stoppedBeforeStart = true;
                outcome->failure = error.what();
            } catch (const std::exception& error) {
                outcome->failure = error.what();
            }
        },
        [this, outcome, token = *token, completion = std::move(completion)] {
            // Only a command that returned a result is recorded, with an unknown freed size
            // counted as 0. The lock is released before the completion, which can therefore begin
            // another operation.
            if (outcome->result) recordToolCleanup(outcome->result->freedBytes.value_or(0));
            endExternalOperation(token);
            if (completion) completion(*outcome);
        });
    return true;
}

}  // namespace sorvel
