// Tells of every change to this process's mount table: a drive mounted, unmounted or mounted again elsewhere. The
// kernel marks /proc/self/mountinfo readable with an exceptional condition after each change, which a thread of
// its own waits for with poll.
#pragma once

#include "platform/UniqueFd.h"

#include <functional>
#include <string>
#include <thread>

namespace sorvel {

class MountTableWatcher {
public:
    // `changed` runs on the watcher's thread, once per change the kernel reports (several quick changes may come
    // as one). Without a readable table nothing is watched.
    explicit MountTableWatcher(std::function<void()> changed, const std::string& table = "/proc/self/mountinfo");
    // Stops the thread and waits for it; `changed` is not called afterwards.
    ~MountTableWatcher();
    MountTableWatcher(const MountTableWatcher&) = delete;
    MountTableWatcher& operator=(const MountTableWatcher&) = delete;

    bool watching() const { return thread_.joinable(); }

private:
    void watch();

    std::function<void()> changed_;
    UniqueFd table_;
    UniqueFd wake_;
    std::thread thread_;
};

}  // namespace sorvel
