// Which processes may have started since a moment, told without reading any process: the kernel's count of process
// ids handed out. One listing of the processes can then serve on while nothing started, and only what started since
// is read.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace sorvel::ProcessStarts {

// The last process id the kernel handed out in this process's namespace; nothing when that cannot be read or /proc
// shows another namespace's processes.
std::optional<std::int32_t> mark();

// The processes (not threads) that got their ids after the mark `since` up to the mark `now` and still run, in id
// order; nothing when that cannot be told (the ids wrapped round, or too many were handed out to look at each).
std::optional<std::vector<std::int32_t>> startedBetween(std::int32_t since, std::int32_t now);

}  // namespace sorvel::ProcessStarts
