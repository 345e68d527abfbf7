// The one alert the link launcher shows when it cannot open the moved app: its title and message.
#pragma once

#include <string>

namespace sorvel {

struct LauncherAlert {
    std::string title;
    std::string message;
    // The drive reminder: the launcher did what it is for, so its start still counts as the app opened.
    bool reminder = false;

    static LauncherAlert damagedLink(const std::string& name);
    static LauncherAlert driveNotConnected(const std::string& name, const std::string& volume);
    static LauncherAlert anotherApp(const std::string& name, const std::string& volume);
    // `description`: the system's words for why the app did not start.
    static LauncherAlert openingFailed(const std::string& name, const std::string& description);

    bool operator==(const LauncherAlert&) const = default;
};

}  // namespace sorvel
