/*
 * Reads and changes the state of the helper's socket unit by running systemctl and interpreting
 * what it prints. The functions state and change take their Runner from the caller, so their
 * decisions can run without systemd. make binds them to runReal, which turns a finished, timed-out
 * or unstartable process into one CommandOutcome.
 */
#include "SystemdServiceControl.h"

#include "ProtectedUninstall.h"
#include "platform/Subprocess.h"

#include <unistd.h>

#include <chrono>

namespace sorvel::SystemdServiceControl {

namespace {

constexpr const char* systemctl = "/usr/bin/systemctl";
constexpr const char* pkexec = "/usr/bin/pkexec";

std::string firstLine(const std::string& text) {
    const auto end = text.find('\n');
    // Without a newline, end is npos and substr returns the whole text, so empty output gives an
    // empty line.
    return text.substr(0, end);
}

// The list must not be empty: its first entry is the program and the rest are that program's
// arguments.
CommandOutcome runReal(const std::vector<std::string>& arguments, std::chrono::milliseconds timeout) {
    Subprocess::Request request;
    request.executable = arguments.front();
    request.arguments.assign(arguments.begin() + 1, arguments.end());
    request.environment = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}, {"LC_ALL", "C"}};
    request.timeout = timeout;
    request.killGrace = std::chrono::seconds(2);
    CommandOutcome outcome;
    try {
        const Subprocess::Result result = Subprocess::run(request);
        // Set only once run has returned, so an exception leaves started false and the caller
        // finds the reason in error.
        outcome.started = true;
        outcome.timedOut = result.timedOut;
        outcome.exitStatus = result.exited ? result.status : -1;
        outcome.output = result.output;
    } catch (const SubprocessError& error) {
        outcome.error = error.what();
    }
    return outcome;
}

}  // namespace

std::string unitName() { return std::string(ProtectedUninstall::label) + ".socket"; }

SorvelAdminHelper::ServiceState state(const Runner& run) {
    using State = SorvelAdminHelper::ServiceState;
    const auto enabled = run({systemctl, "is-enabled", unitName()});
    // The exit status is left out of this test on purpose of reading: is-enabled exits non-zero
    // for a disabled unit but still prints its state, so the printed word decides.
    if (!enabled.started || enabled.timedOut) return State::notFound;
    const std::string answer = firstLine(enabled.output);
    if (answer == "enabled" || answer == "enabled-runtime") {
        const auto active = run({systemctl, "is-active", unitName()});
        return active.succeeded() && firstLine(active.output) == "active" ? State::enabled : State::requiresApproval;
    }
    if (answer == "disabled" || answer == "masked" || answer == "masked-runtime" || answer == "linked" ||
        answer == "linked-runtime" || answer == "static" || answer == "indirect")
        return State::notRegistered;
    return State::notFound;
}

std::vector<std::string> changeCommand(bool enable, bool asRoot) {
    std::vector<std::string> command;
    // pkexec has to stand before systemctl, because it runs the rest of the line as root.
    if (!asRoot) command.push_back(pkexec);
    command.insert(command.end(), {systemctl, enable ? "enable" : "disable", "--now", unitName()});
    return command;
}

std::optional<std::string> change(bool enable, const Runner& run) {
    const auto outcome = run(changeCommand(enable, ::geteuid() == 0));
    if (outcome.succeeded()) return std::nullopt;
    if (!outcome.started) return outcome.error;
    if (outcome.timedOut) return std::string("The system did not answer in time.");
    // A silent failure with exit status 1 becomes "The system's service manager stopped with
    // status 1."
    const std::string said = firstLine(outcome.output);
    return said.empty() ? "The system's service manager stopped with status " + std::to_string(outcome.exitStatus) + "."
                        : said;
}

SorvelAdminHelper::ServiceControl make() {
    // Status reads are quick; a change may wait for the user at the password prompt.
    const Runner quick = [](const auto& arguments) { return runReal(arguments, std::chrono::seconds(5)); };
    const Runner patient = [](const auto& arguments) { return runReal(arguments, std::chrono::minutes(5)); };
    SorvelAdminHelper::ServiceControl control;
    // Each call keeps its own copy of the runner, so the control stays usable after make returns.
    control.state = [quick] { return state(quick); };
    control.registerService = [patient] { return change(true, patient); };
    control.unregisterService = [patient] { return change(false, patient); };
    return control;
}

}  // namespace sorvel::SystemdServiceControl
