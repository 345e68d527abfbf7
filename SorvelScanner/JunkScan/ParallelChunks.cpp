#include "ParallelChunks.h"

#include "SorvelScanner/Junk/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace sorvel {

namespace {

// Shared with the pool's jobs, which may start after every chunk was taken and the call returned: such a job takes
// no chunk and so never touches the body.
struct Chunks {
    std::size_t count = 0;
    std::size_t size = 0;
    std::size_t total = 0;
    const std::function<void(std::size_t, std::size_t)>* body = nullptr;
    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable ended;
    std::size_t finished = 0;

    void work() {
        for (;;) {
            const std::size_t chunk = next.fetch_add(1);
            if (chunk >= total) return;
            const std::size_t begin = chunk * size;
            try {
                (*body)(begin, std::min(begin + size, count));
            } catch (...) {}
            {
                std::lock_guard guard(lock);
                ++finished;
            }
            ended.notify_all();
        }
    }
};

}  // namespace

void runInParallelChunks(std::size_t count, std::size_t chunkSize,
                         const std::function<void(std::size_t, std::size_t)>& body) {
    if (count == 0) return;
    chunkSize = std::max<std::size_t>(1, chunkSize);
    auto chunks = std::make_shared<Chunks>();
    chunks->count = count;
    chunks->size = chunkSize;
    chunks->total = (count + chunkSize - 1) / chunkSize;
    chunks->body = &body;
    WorkerPool& pool = WorkerPool::shared();
    // This thread is one of the processors.
    const std::size_t helpers = std::min(pool.size() > 0 ? pool.size() - 1 : 0, chunks->total - 1);
    for (std::size_t i = 0; i < helpers; ++i) pool.submitFirst([chunks] { chunks->work(); });
    chunks->work();
    std::unique_lock guard(chunks->lock);
    chunks->ended.wait(guard, [&] { return chunks->finished == chunks->total; });
}

}  // namespace sorvel
