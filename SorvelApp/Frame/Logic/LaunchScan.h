// The folder scanned at launch: SORVEL_SCAN_PATH, else the first positional argument.
#pragma once

#include "platform/FileURL.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvel::LaunchScan {

// The first argument after the program's path that does not begin with "-"; an option is skipped
// together with the word after it (its value).
std::optional<std::string> positionalArgument(const std::vector<std::string>& arguments);

// The environment's path when it is set (even empty: it wins), else the positional argument; none when
// that leaves no path or an empty one.
std::optional<std::string> launchPath(const std::vector<std::string>& arguments,
                                      const std::optional<std::string>& environmentPath);

// Starts a scan of the launch path when it names an existing directory (links followed); a file or a
// missing path is ignored without a message. Returns whether a scan was started.
bool scanLaunchPath(const std::vector<std::string>& arguments, const std::optional<std::string>& environmentPath,
                    const std::function<void(const FileURL& folder)>& startScan);

}  // namespace sorvel::LaunchScan
