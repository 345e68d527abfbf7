// A tool's own cleanup command as the Developer screen shows it: running with the end of its output, or over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace sorvel {

struct DeveloperCommandRun {
    struct Finished {
        bool succeeded = false;
        std::string message;
        std::string output;
        std::optional<std::int64_t> freed = std::nullopt;
        std::optional<std::int64_t> reported = std::nullopt;
        bool operator==(const Finished&) const = default;
    };
    // The end of the output so far while running.
    using State = std::variant<std::string, Finished>;

    // Characters of output shown while a command runs.
    static constexpr std::size_t shownOutputLength = 4000;

    std::string commandID;
    State state = std::string();

    bool isRunning() const { return std::holds_alternative<std::string>(state); }
    const Finished* finished() const { return std::get_if<Finished>(&state); }

    bool operator==(const DeveloperCommandRun&) const = default;
};

}  // namespace sorvel
