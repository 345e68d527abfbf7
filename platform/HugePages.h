// Asks the kernel to back a large, freshly allocated buffer with huge pages, so first touches fault far less.
#pragma once

#include <cstddef>

namespace sorvel {

// Advises the whole 2 MiB pages inside [data, data + bytes); smaller buffers and failures are ignored:
// this only changes how fast the memory is first touched.
void adviseHugePages(void* data, std::size_t bytes) noexcept;

}  // namespace sorvel
