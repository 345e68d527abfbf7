// The standard quit operation of the uninstall preparation: ask the owners of an app once to quit, then watch them
// with a bounded poll. Main thread only.
#pragma once

#include "SorvelScanner/Cleanup/CleanupRunningApp.h"
#include "platform/FileURL.h"
#include "platform/MainThreadTimer.h"

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel {

// The names of the apps still being waited for, sorted.
using OwnerQuitProgress = std::function<void(const std::vector<std::string>& names)>;
using OwnerQuitDone = std::function<void(const CleanupQuitResult& result)>;
// Closes the owners of `bundleID` and `bundle`; calls `done` once, on the main thread, also after a stop.
using OwnerQuit = std::function<void(const std::string& bundleID, const FileURL& bundle, OwnerQuitProgress progress,
                                     std::stop_token stop, OwnerQuitDone done)>;
// Calls `wake` on the main thread once `delay` passed, or sooner when `stop` is requested.
using OwnerQuitSleep =
    std::function<void(std::chrono::milliseconds delay, std::stop_token stop, std::function<void()> wake)>;

// How the standard quit operation sees and asks the running apps.
struct OwnerQuitChannel {
    // The running apps, as the cleanup engine sees them, for the bundle being uninstalled.
    std::function<std::vector<CleanupRunningApp>(const FileURL& bundle)> running;
    // The polite request of the desktop: what a click on the app's close button does. Without one, no app can be
    // asked and the poll only watches.
    std::function<void(const CleanupRunningApp& app)> requestQuit;
    OwnerQuitSleep sleep;
};

inline constexpr std::chrono::milliseconds ownerQuitPollInterval{250};
inline constexpr int ownerQuitPollLimit = 80;

// The running apps of this user, sleeping on `timer`; without the desktop's request, which the application
// installs. The timer must outlive every quit operation over the channel.
OwnerQuitChannel standardOwnerQuitChannel(MainThreadTimer& timer);
// The standard quit operation over `channel`.
OwnerQuit quitOwners(OwnerQuitChannel channel);

}  // namespace sorvel
