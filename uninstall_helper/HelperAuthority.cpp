#include "HelperAuthority.h"

#include "platform/Subprocess.h"

namespace sorvel {

HelperAuthority::HelperAuthority(std::string checker, std::chrono::milliseconds timeout)
    : checker_(std::move(checker)), timeout_(timeout) {}

std::vector<std::string> HelperAuthority::arguments(const PinnedCaller& caller) {
    return {"--action-id", std::string(action), "--process",
            std::to_string(caller.pid) + "," + std::to_string(caller.startTime) + "," + std::to_string(caller.user),
            "--allow-user-interaction"};
}

std::optional<std::string> HelperAuthority::refusal(const PinnedCaller& caller) const {
    Subprocess::Request request;
    request.executable = checker_;
    request.arguments = arguments(caller);
    request.environment = {{"PATH", "/usr/sbin:/usr/bin:/sbin:/bin"}, {"LC_ALL", "C"}};
    request.timeout = timeout_;
    request.outputLimit = 4096;
    request.killGrace = std::chrono::seconds(2);
    Subprocess::Result result;
    try {
        result = Subprocess::run(request);
    } catch (const std::exception& error) {
        return "the authority's check could not start: " + std::string(error.what());
    }
    if (result.timedOut) return "the authority did not answer in time";
    if (!result.exited) return "the authority's check ended by signal " + std::to_string(result.status);
    if (result.status == 0) return std::nullopt;
    std::string said = result.output;
    while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
    return "the authority refused (status " + std::to_string(result.status) + (said.empty() ? ")" : "): " + said);
}

}  // namespace sorvel
