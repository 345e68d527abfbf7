/*
 * Runs a developer tool's cleanup command in the background while holding the engine's operation
 * lock. The background step fills a shared outcome with a result or a failure text, and the
 * finishing step reads it to record, unlock, announce and complete, in that order.
 */
#include "ToolCommandRun.h"

#include "CleanupCoordinator.h"

#include "SorvelScanner/Developer/DeveloperToolCommands.h"
#include "platform/CancellationError.h"

#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace sorvel {

bool runToolCommand(CleanupCoordinator& engine, DeveloperCommandAvailability availability,
                    std::function<RunningProcessSnapshot()> processes,
                    std::function<void(const std::string& output)> output, std::stop_token stop,
                    std::function<void(const ToolCommandOutcome&)> completion) {
    const auto token = engine.beginExternalOperation("Running " + availability.command.displayCommand + "\u2026");
    if (!token) return false;
    if (!processes) processes = engine.providers().runningProcesses;
    auto outcome = std::make_shared<ToolCommandOutcome>();
    // Worked out before `availability` is moved into the background step below.
    std::vector<FileURL> measured = DeveloperToolCommands::measuredURLs(availability, engine.home());
    // Both steps share `outcome` through the pointer, and the second holds the engine by
    // reference, so the engine must outlive the run.
    engine.background(
        [availability = std::move(availability), home = engine.home(), processes = std::move(processes),
         output = std::move(output), stop = std::move(stop), outcome, run = engine.providers().toolCommand] {
            try {
                outcome->result = run ? run(availability, home, processes, output, stop)
                                      : DeveloperToolCommands::run(availability, home, processes, output, stop);
            } catch (const CancellationError& error) {
                // Only a cancellation sets this flag; other failures leave just their text.
                outcome->stoppedBeforeStart = true;
                outcome->failure = error.what();
            } catch (const std::exception& error) {
                outcome->failure = error.what();
            }
        },
        [&engine, outcome, token = *token, completion = std::move(completion), measured = std::move(measured)] {
            // An unknown freed size is recorded as 0.
            if (outcome->result) engine.recordToolCleanup(outcome->result->freedBytes.value_or(0));
            // Released before the listeners and `completion` are called, so either can begin
            // another operation.
            engine.endExternalOperation(token);
            if (outcome->result) engine.toolCommandChanges.notify(measured);
            if (completion) completion(*outcome);
        });
    return true;
}

}  // namespace sorvel
