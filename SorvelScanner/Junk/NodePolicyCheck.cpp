#include "NodePolicyCheck.h"

#include "MeasuringUtilities.h"
#include "WorkerPool.h"
#include "SorvelScanner/Policy/DescendantPlaces.h"
#include "platform/CancellationError.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <memory>
#include <utility>

namespace sorvel::JunkMeasuring {

namespace {

struct FinishedChunk {
    std::int64_t start = 0;
    std::vector<std::optional<std::string>> texts;
};

// What the chunk jobs hand the calling thread: finished chunks in the order they finish, or the first error,
// and how many jobs have ended, so that the caller leaves only once none still reads the tree.
class ChunkExchange {
public:
    void finish(FinishedChunk chunk) {
        std::lock_guard guard(lock_);
        finished_.push_back(std::move(chunk));
        ++ended_;
        changed_.notify_all();
    }
    void fail(std::exception_ptr error) {
        std::lock_guard guard(lock_);
        if (!error_) error_ = std::move(error);
        failed_ = true;
        ++ended_;
        changed_.notify_all();
    }
    void skip() {
        std::lock_guard guard(lock_);
        ++ended_;
        changed_.notify_all();
    }
    bool failed() const { return failed_.load(); }
    // The next finished chunk, or nothing once a chunk failed.
    std::optional<FinishedChunk> next() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return failed_.load() || !finished_.empty(); });
        if (failed_) return std::nullopt;
        FinishedChunk chunk = std::move(finished_.front());
        finished_.pop_front();
        return chunk;
    }
    void waitUntilEnded(std::int64_t jobs) {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return ended_ == jobs; });
    }
    std::exception_ptr error() {
        std::lock_guard guard(lock_);
        return error_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<FinishedChunk> finished_;
    std::exception_ptr error_;
    std::atomic<bool> failed_{false};
    std::int64_t ended_ = 0;
};

// Whether every name from below the root down to a node is plain, for the nodes of one chunk in order. A parent
// outside the chunk is asked of its own ancestors; the children of one folder follow each other, so the last
// answer is kept.
class PlainNames {
public:
    PlainNames(const NodeStore& store, std::int64_t start, std::int64_t end)
        : store_(store), start_(start), known_(static_cast<size_t>(end - start)) {}

    // Called for every node of the chunk in order.
    bool next(NodeID n) {
        const bool plain =
            n == store_.root() || (DescendantPlaces::isPlain(store_.nameBytes(n)) && below(store_.parentID(n), n));
        known_[static_cast<size_t>(n - start_)] = plain;
        return plain;
    }

private:
    bool below(NodeID n, NodeID asking) {
        if (n == invalidNodeID || n == store_.root()) return true;
        if (n >= start_ && n < asking) return known_[static_cast<size_t>(n - start_)] != 0;
        if (n == lastAsked_) return lastAnswer_;
        const bool plain = DescendantPlaces::isPlain(store_.nameBytes(n)) && below(store_.parentID(n), asking);
        lastAsked_ = n;
        lastAnswer_ = plain;
        return plain;
    }

    const NodeStore& store_;
    std::int64_t start_;
    std::vector<char> known_;
    NodeID lastAsked_ = invalidNodeID;
    bool lastAnswer_ = false;
};

// `shared`: the nodes strictly below the root reached through plain names share one place (DescendantPlaces),
// read here from the first of them in the chunk.
FinishedChunk checkChunk(const NodeStore& store, const FilePolicy& policy, bool shared, std::int64_t start,
                         std::int64_t end, const std::stop_token& stop) {
    FinishedChunk chunk{start, std::vector<std::optional<std::string>>(static_cast<size_t>(end - start))};
    PlainNames plainNames(store, start, end);
    std::optional<FilePolicy::Place> place;
    for (std::int64_t i = start; i < end; ++i) {
        checkCancellation(stop);
        const auto node = static_cast<NodeID>(i);
        const bool plain = shared && plainNames.next(node);
        const std::optional<FileIdentity> identity = store.identity(node);
        if (!identity) continue;
        try {
            if (plain && node != store.root()) {
                if (!place) place = policy.place(store.url(node));
                policy.validate(*place, *identity);
            } else {
                policy.validate(store.url(node), *identity);
            }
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
    const std::int64_t chunkSize = policyCheckChunkSize(count, context.processors());
    const std::int64_t chunks = (count + chunkSize - 1) / chunkSize;
    const bool shared = DescendantPlaces::shareOnePlace(policy, store.url(store.root()));
    if (chunks == 1) return checkChunk(store, policy, shared, 0, count, context.stop).texts;

    const auto exchange = std::make_shared<ChunkExchange>();
    const std::stop_token stop = context.stop;
    for (std::int64_t chunk = 0; chunk < chunks; ++chunk) {
        const std::int64_t start = chunk * chunkSize;
        const std::int64_t end = std::min(start + chunkSize, count);
        // The policy is only read, and the call outlives every chunk: the chunks share it.
        WorkerPool::shared().submitFirst([exchange, &store, &policy, shared, start, end, stop] {
            if (exchange->failed()) return exchange->skip();
            try {
                exchange->finish(checkChunk(store, policy, shared, start, end, stop));
            } catch (...) {
                exchange->fail(std::current_exception());
            }
        });
    }

    std::int64_t checked = 0;
    std::int64_t lastReported = 0;
    for (std::int64_t received = 0; received < chunks; ++received) {
        std::optional<FinishedChunk> chunk = exchange->next();
        if (!chunk) break;
        std::move(chunk->texts.begin(), chunk->texts.end(), texts.begin() + chunk->start);
        checked += static_cast<std::int64_t>(chunk->texts.size());
        if (checked - lastReported >= 4096) {
            if (timing) timing(ScanTimingProgress::files(filesCheckedBefore + checked));
            lastReported = checked;
        }
    }
    exchange->waitUntilEnded(chunks);  // no job reads the tree any more
    if (std::exception_ptr error = exchange->error()) std::rethrow_exception(error);
    return texts;
}

}  // namespace sorvel::JunkMeasuring
