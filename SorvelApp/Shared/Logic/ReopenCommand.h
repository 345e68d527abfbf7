// The process that opens the application again once the old process has gone: /bin/sh running a short
// script that polls the old process identifier and then runs the executable it was given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

struct ReopenCommand {
    static constexpr std::string_view shell = "/bin/sh";
    // The script's zeroth argument, the name it runs under.
    static constexpr std::string_view scriptName = "sorvel-reopen";

    std::string program;
    std::vector<std::string> arguments;

    bool operator==(const ReopenCommand&) const = default;

    // Waits while "$1" exists, checking every 0.2 s; gives up (status 0, nothing run) after 150 pauses;
    // then replaces itself with "$2".
    static std::string script();
    // The shell, "-c", the script, the script's name, the process identifier in decimal and the
    // executable's path, each its own argument: no quoting of the path is needed or done.
    static ReopenCommand make(std::int64_t processIdentifier, std::string executablePath);
};

}  // namespace sorvel
