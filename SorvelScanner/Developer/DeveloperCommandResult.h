// What one run of a tool's own cleanup command did, with the sentence the user reads about it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sorvel {

struct DeveloperCommandResult {
    std::string commandID;
    bool succeeded = false;  // only for "Finished."
    bool cancelled = false;
    int exitCode = 0;  // the exit code, or the number of the signal that ended the tool
    std::string output;  // the end of the captured, cleaned output
    // Allocated bytes of the measured folders before the run less after it, never below 0; absent without a
    // first measurement.
    std::optional<std::int64_t> freedBytes = std::nullopt;
    std::optional<std::int64_t> reportedBytes = std::nullopt;  // the tool's own total, where it reports one
    std::string message;

    bool operator==(const DeveloperCommandResult&) const = default;
};

}  // namespace sorvel
