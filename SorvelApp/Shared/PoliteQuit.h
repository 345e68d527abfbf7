// Asking a running app to quit the way a person would: the app's freedesktop "quit" action over D-Bus, else the
// window manager's close request for each of its windows, so the app may ask to save first. Never a signal.
// Bringing an app forward the same way: the window manager's activation request for its window.
// A process is known by its id and its start time, so a later process that reuses the id is never asked.
#pragma once

#include "SorvelScanner/Cleanup/CleanupRunningApp.h"
#include "SorvelScanner/Uninstall/AppUninstallPreparation.h"

#include <QtDBus/QDBusConnection>

#include <cstdint>
#include <functional>
#include <string>

namespace sorvel {

class MainThreadTimer;

class PoliteQuit {
public:
    // The X display named `display` (empty: none) and the session bus `bus`.
    PoliteQuit(std::string display, QDBusConnection bus);
    // $DISPLAY and the user's session bus.
    static PoliteQuit system();

    // Whether the process that started at `startTime` still runs and can be asked.
    bool canAsk(std::int32_t processID, std::uint64_t startTime) const;
    // Asks it; false when nothing was sent (it ended, its id now names another process, or it cannot be asked).
    bool request(std::int32_t processID, std::uint64_t startTime) const;

    // Asks the window manager to bring the process's window to the front; false when nothing was sent (it ended,
    // its id now names another process, or no window of it is listed).
    bool activate(std::int32_t processID, std::uint64_t startTime) const;

    // `provider`'s apps, each askable only where it has a channel.
    CleanupRunningApp::Provider reachable(CleanupRunningApp::Provider provider) const;
    std::function<void(const CleanupRunningApp& app)> requester() const;
    // The uninstall preparation's standard channel with this request and these channels.
    AppUninstallPreparation::QuitChannel uninstallChannel(MainThreadTimer& timer) const;

private:
    std::string display_;
    QDBusConnection bus_;
};

}  // namespace sorvel
