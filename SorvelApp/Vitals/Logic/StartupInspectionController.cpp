#include "SorvelApp/Vitals/Logic/StartupInspectionController.h"

#include "vitals/StartupInspection.h"

namespace sorvel {

StartupInspectionController::StartupInspectionController(Services services)
    : services_(std::move(services)), self_(std::make_shared<StartupInspectionController*>(this)) {
    if (!services_.inspect) {
        services_.inspect = [](const std::vector<StartupFolder>& folders) {
            return StartupInspection::inspect(folders, StartupInspection::maxEntries, StartupInspection::maxBytes);
        };
    }
}

StartupInspectionController::~StartupInspectionController() { self_.reset(); }

void StartupInspectionController::runInspection() {
    if (*inspecting) return;
    inspecting.set(true);
    services_.background([weak = std::weak_ptr(self_), &executor = services_.executor, inspect = services_.inspect,
                          folders = services_.folders] {
        StartupSnapshot result = inspect(folders);
        executor.post([weak, result = std::move(result)]() mutable {
            const auto alive = weak.lock();
            if (!alive) return;
            (*alive)->snapshot.set(std::move(result));
            (*alive)->inspecting.set(false);
        });
    });
}

}  // namespace sorvel
