// The executable names of the user's running processes at one moment, matched by tool family.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

struct RunningProcessSnapshot {
    std::set<std::string> names;  // executable file names, case kept
    bool complete = false;  // every process of the user was accounted for

    // Some running name is, by tool family, one of `required` (python3 is satisfied by python3.12, npm by
    // node). Completeness is the caller's concern.
    bool matches(const std::set<std::string>& required) const;

    // The lower-cased name, or its family's key (which no process name can equal).
    static std::string familyKey(std::string_view name);

    bool operator==(const RunningProcessSnapshot&) const = default;
};

namespace RunningProcesses {

// The current real user's processes, read from /proc. Never fails: a process of that user that cannot be
// read leaves the snapshot incomplete; other users' processes are out of scope, also when /proc hides them.
RunningProcessSnapshot snapshot();
// The same over a folder laid out like /proc, for `user`.
RunningProcessSnapshot snapshot(const std::string& procRoot, uid_t user);
// The current real user's processes among `processIDs` (processes started since a listing); `complete` as for a
// whole listing, also when none of them is the user's.
RunningProcessSnapshot snapshotOf(const std::vector<std::int32_t>& processIDs);

// When the process started, in clock ticks since boot (stat field 22): with the process id, what tells a process
// from a later one that reuses its id. Nothing once it ended or when it cannot be read.
std::optional<std::uint64_t> startTime(std::int32_t processID);

}  // namespace RunningProcesses

}  // namespace sorvel
