#include "HeapGrowth.h"

#include <malloc.h>

#include <system_error>
#include <thread>

namespace sorvel::HeapGrowth {

void useLargeSteps() {
    ::mallopt(M_TOP_PAD, 1 << 20);
    ::mallopt(M_ARENA_MAX, 64);
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ::mallopt(M_MXFAST, 0);
}

void giveBackFreePages() {
    try {
        std::thread([] { ::malloc_trim(0); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the pages stay until the next time.
    }
}

}  // namespace sorvel::HeapGrowth
