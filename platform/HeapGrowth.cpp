#include "HeapGrowth.h"

#include <malloc.h>

namespace sorvel::HeapGrowth {

void useLargeSteps() {
    ::mallopt(M_TOP_PAD, 1 << 20);
    ::mallopt(M_ARENA_MAX, 64);
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ::mallopt(M_MXFAST, 0);
}

void giveBackFreePages() { ::malloc_trim(0); }

}  // namespace sorvel::HeapGrowth
