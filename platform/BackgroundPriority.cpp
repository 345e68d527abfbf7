#include "platform/BackgroundPriority.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace sorvel::BackgroundPriority {

void lowerCallingThread() {
    // On Linux a nice value belongs to a thread: the process id names the main thread, the thread id this one.
    errno = 0;
    const int process = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (errno != 0) return;
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, self);
    if (errno != 0) return;
    const int wanted = std::min(process + niceSteps, 19);
    // Raising priority back needs a privilege most accounts lack; a thread already as low stays as it is.
    if (current < wanted) setpriority(PRIO_PROCESS, self, wanted);
    // A short time slice as well: the scheduler lets a running thread finish its slice before a woken one takes the
    // core, and the interface thread wakes many times a frame (Qt's painting hands work to its own pool and waits).
    // Kernels without per-thread slices refuse or ignore it, and the thread keeps the lowered priority alone.
    struct {
        std::uint32_t size, policy;
        std::uint64_t flags;
        std::int32_t nice;
        std::uint32_t priority;
        std::uint64_t runtime, deadline, period;
    } attributes{};
    attributes.size = sizeof attributes;
    attributes.policy = SCHED_OTHER;
    attributes.nice = std::max(current, wanted);
    attributes.runtime = sliceNanoseconds;
    syscall(SYS_sched_setattr, self, &attributes, 0);
}

}  // namespace sorvel::BackgroundPriority
