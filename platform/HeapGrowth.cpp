#include "HeapGrowth.h"

#include <malloc.h>

namespace sorvel::HeapGrowth {

void useLargeSteps() { ::mallopt(M_TOP_PAD, 4 << 20); }

}  // namespace sorvel::HeapGrowth
