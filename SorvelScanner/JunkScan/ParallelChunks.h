// Work over many entries split into chunks that the calling thread and the shared pool's workers take in turn.
#pragma once

#include <cstddef>
#include <functional>

namespace sorvel {

// Runs `body(begin, end)` over [0, count) in chunks of `chunkSize`, on this thread and on as many of the pool's
// workers as the processors allow, and returns once every chunk has run. Each chunk runs once; `body` writes only
// what belongs to its own chunk. Whatever `body` throws is dropped: it must leave a chunk's results unmade rather
// than wrong.
void runInParallelChunks(std::size_t count, std::size_t chunkSize,
                         const std::function<void(std::size_t, std::size_t)>& body);

}  // namespace sorvel
