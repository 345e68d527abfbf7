#include "platform/BackgroundPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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
}

}  // namespace sorvel::BackgroundPriority
