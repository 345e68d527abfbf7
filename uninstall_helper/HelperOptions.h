// How root started the administrator helper. Without options it uses the installed configuration, the system
// socket, the real applications folder, the idle delays as written (30 s after start, 1 s after the last
// connection and request end), five minutes for the authority's answer and 30 seconds for each call to arrive. The
// options are for tests: accepted only when root started the helper, and what they name must still pass the checks
// the defaults pass.
#pragma once

#include "HelperAuthority.h"
#include "HelperConnection.h"

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct HelperOptions {
    std::string configuration;  // --configuration PATH
    std::string socket;  // --socket PATH
    std::optional<std::string> applicationsFolder;  // --applications-folder PATH, instead of "/Applications"
    std::chrono::milliseconds idleAfterStart{30'000};  // --idle-after-start SECONDS
    std::chrono::milliseconds idleAfterLast{1'000};  // --idle-after-last SECONDS
    std::chrono::milliseconds authorityTimeout{HelperAuthority::defaultTimeout};  // --authority-timeout SECONDS
    std::chrono::milliseconds callTimeout{HelperConnection::defaultCallTimeout};  // --call-timeout SECONDS

    HelperOptions();

    // `arguments` without the program name. Throws HelperSetupError for an unknown option, a missing or malformed
    // value, or any option at all when `realUser` (who started the helper) is not root.
    static HelperOptions parse(const std::vector<std::string>& arguments, uid_t realUser);
};

}  // namespace sorvel
