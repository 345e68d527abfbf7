#include "HeapGrowth.h"

#include <malloc.h>

namespace sorvel::HeapGrowth {

void useLargeSteps() { ::mallopt(M_TOP_PAD, 1 << 20); }

}  // namespace sorvel::HeapGrowth
