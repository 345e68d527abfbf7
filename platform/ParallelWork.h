// Runs numbered pieces of work on a few threads, the calling thread among them.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

namespace sorvel::ParallelWork {

// The processors this process may run on (at least 1).
int processorCount();

// Threads worth using for `items` pieces of work: the processors this process may use, at most `most`, at most
// `items`, at least 1.
int threadCount(std::size_t items, int most);

// Calls body(item, worker) once for every item from 0 to count - 1, items taken in ascending order by `threads`
// workers; worker 0 is the calling thread, the others are started here and joined before the call returns. The
// first exception a body throws stops the taking of items and is rethrown once every worker has stopped. When
// the calling thread finds no item left while others still work, it calls `idle` every `interval` until they
// are done (never while a body runs on it). No thread can be started: the calling thread does it all.
void forEach(std::size_t count, int threads, const std::function<void(std::size_t item, int worker)>& body,
             const std::function<void()>& idle = {},
             std::chrono::milliseconds interval = std::chrono::milliseconds(80));

}  // namespace sorvel::ParallelWork
