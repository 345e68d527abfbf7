/*
 * Runs one startup inspection at a time in the background and publishes its result on the main
 * thread. The job works on its own copies of the folders and the inspect function, and uses the
 * controller only in the posted step.
 */
#include "SorvelApp/Vitals/Logic/StartupInspectionController.h"

#include "vitals/StartupInspection.h"

namespace sorvel {

StartupInspectionController::StartupInspectionController(Services services) : services_(std::move(services)) {
    if (!services_.inspect) {
        services_.inspect = [](const std::vector<StartupFolder>& folders) {
            return StartupInspection::inspect(folders, StartupInspection::maxEntries, StartupInspection::maxBytes);
        };
    }
}

StartupInspectionController::~StartupInspectionController() { lifetime_.end(); }

void StartupInspectionController::runInspection() {
    if (*inspecting) return;
    inspecting.set(true);
    services_.background(
        [this, post = lifetime_.poster(services_.executor), inspect = services_.inspect, folders = services_.folders] {
            StartupSnapshot result = inspect(folders);
            post([this, result = std::move(result)]() mutable {
                // The result is set before the flag clears, so whoever sees the inspection end
                // finds the new snapshot.
                snapshot.set(std::move(result));
                inspecting.set(false);
            });
        });
}

}  // namespace sorvel
