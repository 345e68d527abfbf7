// Turns a status tool's result into the reading of its control, and reads all four controls one after another.
#pragma once

#include "vitals/SecurityReading.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::SecurityOverview {

using Runner = std::function<SecurityCommandResult(SecurityControl)>;

// The tool's output matched line by line against the English texts it prints; nothing unrecognised is guessed.
SecurityReading parse(SecurityControl control, const SecurityCommandResult& result);
// Runs the control's tool once through `runner` and parses the result.
SecurityReading read(SecurityControl control, const Runner& runner);
// Every control in order, on the calling thread (which it blocks: never the main thread).
SecuritySnapshot check(std::chrono::system_clock::time_point now, const Runner& runner);

// The output split at every line break (CR LF counted once), empty pieces dropped, spaces and tabs trimmed from
// each piece (one of blanks only stays, empty).
std::vector<std::string> lines(std::string_view output);

}  // namespace sorvel::SecurityOverview
