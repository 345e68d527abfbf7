// Follows which app bundles the user runs. Linux tells an unprivileged process nothing when another one starts,
// so a thread of its own lists the running apps every few seconds while the watcher lives.
#pragma once

#include "RunningApplication.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sorvel {

class RunningAppsWatcher {
public:
    using Lister = std::function<std::vector<RunningApplication>()>;
    using Changed = std::function<void(std::vector<RunningApplication> running)>;

    // Lists with `list` at once and then every `interval`, on the watcher's thread, and calls `changed` there with
    // the list after its first list and whenever the set of running bundles (path and identifier) differs from the
    // list before; an app that starts a second process of a bundle already running changes nothing.
    RunningAppsWatcher(Lister list, Changed changed, std::chrono::milliseconds interval = std::chrono::seconds(2));
    // Stops the thread and waits for it; `changed` is not called any more once this returns.
    ~RunningAppsWatcher();
    RunningAppsWatcher(const RunningAppsWatcher&) = delete;
    RunningAppsWatcher& operator=(const RunningAppsWatcher&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread thread_;
};

}  // namespace sorvel
