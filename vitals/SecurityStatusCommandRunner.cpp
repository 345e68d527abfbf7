#include "SecurityStatusCommandRunner.h"

#include "platform/Subprocess.h"
#include "platform/UnicodeText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stop_token>

namespace sorvel::SecurityStatusCommandRunner {

namespace {

// A missing tool must read as such, never as an exit status of whatever tried to start it.
bool isExecutableFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

}  // namespace

SecurityCommandResult run(SecurityControl control, const std::string& toolRoot) {
    const SecurityControls::Command command = SecurityControls::command(control);
    Subprocess::Request request;
    request.executable = toolRoot + command.path;
    if (!isExecutableFile(request.executable)) return SecurityCommandResult::unavailable();

    std::stop_source overflow;
    request.arguments = command.arguments;
    request.environment = {{"LC_ALL", "C"}, {"LANG", "C"}, {"PATH", "/usr/bin:/usr/sbin:/bin:/sbin"}};
    request.timeout = Subprocess::Seconds(timeout);
    // One byte past the limit is kept, so a tool that wrote it is told from one that wrote exactly the limit.
    request.outputLimit = outputLimit + 1;
    request.stopSignal = SIGTERM;
    request.killGrace = Subprocess::Seconds(0.25);
    request.drainLimit = Subprocess::Seconds(0.25);
    request.output = [&](std::string_view captured) {
        if (captured.size() > outputLimit) overflow.request_stop();
    };
    request.stop = overflow.get_token();

    Subprocess::Result result;
    try {
        result = Subprocess::run(request);
    } catch (const std::exception&) {
        return SecurityCommandResult::unavailable();
    }
    if (overflow.stop_requested()) return SecurityCommandResult::outputLimit();
    if (result.timedOut) return SecurityCommandResult::timedOut();
    if (!UnicodeText::isValidUTF8(result.output)) return SecurityCommandResult::unavailable();
    // A tool ended by a signal reports that signal's number, a failure like any non-zero exit.
    return SecurityCommandResult::completed(result.status, std::move(result.output));
}

}  // namespace sorvel::SecurityStatusCommandRunner
