#include "NodePolicyCheck.h"

#include "MeasuringUtilities.h"
#include "platform/CancellationError.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace sorvel::JunkMeasuring {

namespace {

struct FinishedChunk {
    std::int64_t start = 0;
    std::vector<std::optional<std::string>> texts;
};

// What the chunk threads hand the calling thread: finished chunks in the order they finish, or the first error.
class ChunkExchange {
public:
    void finish(FinishedChunk chunk) {
        std::lock_guard guard(lock_);
        finished_.push_back(std::move(chunk));
        ready_.notify_one();
    }
    void fail(std::exception_ptr error) {
        std::lock_guard guard(lock_);
        if (!error_) error_ = std::move(error);
        failed_ = true;
        ready_.notify_one();
    }
    bool failed() const { return failed_.load(); }
    // The next finished chunk, or nothing once a chunk failed.
    std::optional<FinishedChunk> next() {
        std::unique_lock guard(lock_);
        ready_.wait(guard, [&] { return failed_.load() || !finished_.empty(); });
        if (failed_) return std::nullopt;
        FinishedChunk chunk = std::move(finished_.front());
        finished_.pop_front();
        return chunk;
    }
    void stop() { failed_ = true; }
    std::exception_ptr error() {
        std::lock_guard guard(lock_);
        return error_;
    }

private:
    std::mutex lock_;
    std::condition_variable ready_;
    std::deque<FinishedChunk> finished_;
    std::exception_ptr error_;
    std::atomic<bool> failed_{false};
};

FinishedChunk checkChunk(const NodeStore& store, const FilePolicy& policy, std::int64_t start, std::int64_t end,
                         const std::stop_token& stop) {
    FinishedChunk chunk{start, std::vector<std::optional<std::string>>(static_cast<size_t>(end - start))};
    for (std::int64_t i = start; i < end; ++i) {
        checkCancellation(stop);
        const auto node = static_cast<NodeID>(i);
        const std::optional<FileIdentity> identity = store.identity(node);
        if (!identity) continue;
        try {
            policy.validate(store.url(node), *identity);
        } catch (const std::exception& refusal) {
            chunk.texts[static_cast<size_t>(i - start)] = refusal.what();
        }
    }
    return chunk;
}

}  // namespace

std::vector<std::optional<std::string>>
checkNodesInParallel(const NodeStore& store, const FilePolicy& policy, std::int64_t filesCheckedBefore,
                     const std::function<void(const ScanTimingProgress&)>& timing, const JunkScanContext& context) {
    const std::int64_t count = store.count();
    std::vector<std::optional<std::string>> texts(static_cast<size_t>(count));
    if (count == 0) return texts;
    const std::int64_t processors = context.processors();
    const std::int64_t chunkSize = policyCheckChunkSize(count, processors);
    const std::int64_t chunks = (count + chunkSize - 1) / chunkSize;

    ChunkExchange exchange;
    std::atomic<std::int64_t> nextChunk{0};
    const std::stop_token stop = context.stop;
    {
        std::vector<std::jthread> threads;
        const auto threadCount = static_cast<size_t>(std::min(chunks, std::max<std::int64_t>(1, processors)));
        for (size_t t = 0; t < threadCount; ++t) {
            threads.emplace_back([&, workerPolicy = policy] {
                for (;;) {
                    const std::int64_t chunk = nextChunk.fetch_add(1);
                    if (chunk >= chunks || exchange.failed()) return;
                    const std::int64_t start = chunk * chunkSize;
                    try {
                        exchange.finish(
                            checkChunk(store, workerPolicy, start, std::min(start + chunkSize, count), stop));
                    } catch (...) {
                        exchange.fail(std::current_exception());
                        return;
                    }
                }
            });
        }

        std::int64_t checked = 0;
        std::int64_t lastReported = 0;
        for (std::int64_t received = 0; received < chunks; ++received) {
            std::optional<FinishedChunk> chunk = exchange.next();
            if (!chunk) break;
            std::move(chunk->texts.begin(), chunk->texts.end(), texts.begin() + chunk->start);
            checked += static_cast<std::int64_t>(chunk->texts.size());
            if (checked - lastReported >= 4096) {
                if (timing) timing(ScanTimingProgress::files(filesCheckedBefore + checked));
                lastReported = checked;
            }
        }
        if (exchange.failed()) exchange.stop();
    }  // every chunk thread has ended here
    if (std::exception_ptr error = exchange.error()) std::rethrow_exception(error);
    return texts;
}

}  // namespace sorvel::JunkMeasuring
