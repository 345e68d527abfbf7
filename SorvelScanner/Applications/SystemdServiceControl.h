// The administrator helper's service as systemd runs it: its socket unit, enabled and started through the system's
// privilege prompt (pkexec, polkit) when Sorvel does not run as root. Enabled and listening is `enabled`; enabled
// but not listening waits for the administrator to start it (`requiresApproval`); a unit that is installed but off
// is `notRegistered`; no unit, or no systemd, is `notFound`.
#pragma once

#include "SorvelAdminHelper.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvel::SystemdServiceControl {

// "local.sorvel.app.uninstall-helper.socket".
std::string unitName();

// How one systemctl command ended.
struct CommandOutcome {
    bool started = false;  // false: the program could not be started (`error` says why)
    bool timedOut = false;  // stopped at the time-out
    int exitStatus = -1;  // the exit code, or -1 when it did not exit by itself
    std::string output;  // standard output and standard error, interleaved as they came
    std::string error;

    bool succeeded() const { return started && !timedOut && exitStatus == 0; }
};

// Runs one command (the program's absolute path first); Subprocess::run unless a test gives its own.
using Runner = std::function<CommandOutcome(const std::vector<std::string>& arguments)>;

// The state from `systemctl is-enabled` and `systemctl is-active` of the unit.
SorvelAdminHelper::ServiceState state(const Runner& run);
// The command that enables (or disables) and starts (or stops) the unit: through pkexec unless `asRoot`.
std::vector<std::string> changeCommand(bool enable, bool asRoot);
// Runs it; the system's description of a failure, or nothing.
std::optional<std::string> change(bool enable, const Runner& run);

// The calls for the client, with the real systemctl; `openApprovalSettings` is left to the application.
SorvelAdminHelper::ServiceControl make();

}  // namespace sorvel::SystemdServiceControl
