// An administrator helper for the tests of screens that turn it on: one whose service manager refuses every change,
// and a way to run what its worker posts back.
#pragma once

#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "platform/MainThreadExecutor.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace sorvel::admin_helper_testing {

// A helper this copy may use, whose service manager refuses every change with "Not authorized".
inline SorvelAdminHelper::Environment refusingEnvironment() {
    const auto noFlaw = [](const std::string&) { return std::optional<std::string>(); };
    return {.executable = "/usr/bin/SorvelApp",
            .installedApplication = "/usr/bin/SorvelApp",
            .control = {.state = [] { return SorvelAdminHelper::ServiceState::notRegistered; },
                        .registerService = [] { return std::optional<std::string>("Not authorized"); },
                        .unregisterService = [] { return std::optional<std::string>("Not authorized"); },
                        .openApprovalSettings = {}},
            .chainFlaw = noFlaw,
            .groupFlaw = noFlaw};
}

// Runs what the helper's worker posts back, once it has posted.
inline void runAnswers(QueuedExecutor& executor) {
    for (int wait = 0; wait < 5000 && executor.pendingCount() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    executor.runPending();
}

}  // namespace sorvel::admin_helper_testing
