// The startup items section's state: the latest inspection of the launchd folders and whether one is running. An
// inspection runs only when asked, away from the main thread.
#pragma once

#include "platform/BackgroundRunner.h"
#include "platform/Lifetime.h"
#include "platform/MainThreadExecutor.h"
#include "platform/Published.h"
#include "vitals/StartupSnapshot.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sorvel {

// Main thread only. One inspection at a time: a request while one runs is ignored. The previous snapshot stays
// until the new one replaces it. Nothing cancels an inspection; a controller gone before it ends drops the result.
class StartupInspectionController {
public:
    using Inspect = std::function<StartupSnapshot(const std::vector<StartupFolder>&)>;

    struct Services {
        MainThreadExecutor& executor;
        BackgroundRunner background;
        std::vector<StartupFolder> folders;
        // StartupInspection::inspect with the standard limits when empty.
        Inspect inspect = {};
    };

    explicit StartupInspectionController(Services services);
    ~StartupInspectionController();
    StartupInspectionController(const StartupInspectionController&) = delete;
    StartupInspectionController& operator=(const StartupInspectionController&) = delete;

    Published<std::optional<StartupSnapshot>> snapshot;
    Published<bool> inspecting{false};

    void runInspection();

private:
    Services services_;
    Lifetime lifetime_;
};

}  // namespace sorvel
