// What the status checks found: one status tool's result, the reading it gives, a whole check's snapshot, and the
// progress of a check that is still running.
#pragma once

#include "vitals/SecurityControl.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

enum class SecurityStatus { enabled, disabled, transitioning, custom, unknown, unavailable };

namespace SecurityStatuses {
// "On", "Off", "Changing", "Custom", "Unknown", "Unavailable".
std::string_view rawValue(SecurityStatus status);
std::optional<SecurityStatus> fromRawValue(std::string_view raw);
}  // namespace SecurityStatuses

// What running a status tool produced.
struct SecurityCommandResult {
    enum class Kind {
        completed,  // ended by itself within the deadline: exitCode and output (UTF-8, at most the output limit)
        timedOut,  // no normal completion was seen
        outputLimit,  // it wrote more than the limit
        unavailable,  // it did not start, or its output was not UTF-8
    };
    Kind kind = Kind::unavailable;
    std::int32_t exitCode = 0;
    std::string output;

    static SecurityCommandResult completed(std::int32_t exitCode, std::string output) {
        return {Kind::completed, exitCode, std::move(output)};
    }
    static SecurityCommandResult timedOut() { return {Kind::timedOut, 0, {}}; }
    static SecurityCommandResult outputLimit() { return {Kind::outputLimit, 0, {}}; }
    static SecurityCommandResult unavailable() { return {Kind::unavailable, 0, {}}; }

    bool operator==(const SecurityCommandResult&) const = default;
};

struct SecurityReading {
    SecurityControl control = SecurityControl::fileVault;
    SecurityStatus status = SecurityStatus::unknown;
    std::string detail;  // a full sentence for the user

    // The short label a row shows.
    std::string_view summary() const;
    bool operator==(const SecurityReading&) const = default;
};

struct SecuritySnapshot {
    std::chrono::system_clock::time_point checkedAt;
    std::vector<SecurityReading> readings;  // in control order

    int enabledCount() const;
    bool operator==(const SecuritySnapshot&) const = default;
};

// What a row shows for one control while or after checking.
struct SecurityCheckPhase {
    enum class Kind { finished, notChecked, checking };
    Kind kind = Kind::notChecked;
    SecurityStatus status = SecurityStatus::unknown;  // only for finished

    static SecurityCheckPhase finished(SecurityStatus status) { return {Kind::finished, status}; }
    static SecurityCheckPhase notChecked() { return {Kind::notChecked, SecurityStatus::unknown}; }
    static SecurityCheckPhase checking() { return {Kind::checking, SecurityStatus::unknown}; }

    bool operator==(const SecurityCheckPhase& other) const {
        return kind == other.kind && (kind != Kind::finished || status == other.status);
    }
};

struct SecurityCheckProgress {
    bool running = false;
    std::optional<SecurityControl> current;  // the control being read
    std::vector<SecurityReading> readings;  // finished so far, in order

    const SecurityReading* reading(SecurityControl control) const;
    // Finished with its reading's status; else checking while running on it (or on no control in particular);
    // else not checked.
    SecurityCheckPhase phase(SecurityControl control) const;
    bool operator==(const SecurityCheckProgress&) const = default;
};

}  // namespace sorvel
