#include "HeapGrowth.h"

#include <malloc.h>

namespace sorvel::HeapGrowth {

void useLargeSteps() {
    ::mallopt(M_TOP_PAD, 1 << 20);
    ::mallopt(M_ARENA_MAX, 2);
}

}  // namespace sorvel::HeapGrowth
