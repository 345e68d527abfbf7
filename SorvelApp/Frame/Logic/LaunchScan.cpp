#include "SorvelApp/Frame/Logic/LaunchScan.h"

#include <sys/stat.h>

namespace sorvel::LaunchScan {

std::optional<std::string> positionalArgument(const std::vector<std::string>& arguments) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].empty() && arguments[i].front() == '-') {
            ++i;  // the option's value
            continue;
        }
        return arguments[i];
    }
    return std::nullopt;
}

std::optional<std::string> launchPath(const std::vector<std::string>& arguments,
                                      const std::optional<std::string>& environmentPath) {
    const std::optional<std::string> path = environmentPath ? environmentPath : positionalArgument(arguments);
    if (!path || path->empty()) return std::nullopt;
    return path;
}

bool scanLaunchPath(const std::vector<std::string>& arguments, const std::optional<std::string>& environmentPath,
                    const std::function<void(const FileURL& folder)>& startScan) {
    const auto path = launchPath(arguments, environmentPath);
    if (!path || !startScan) return false;
    struct stat status {};
    if (::stat(path->c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
    startScan(FileURL(*path, true));
    return true;
}

}  // namespace sorvel::LaunchScan
