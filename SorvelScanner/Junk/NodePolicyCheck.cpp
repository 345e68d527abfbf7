#include "NodePolicyCheck.h"

#include "MeasuringUtilities.h"
#include "WorkerPool.h"
#include "SorvelScanner/Policy/DescendantPlaces.h"
#include "platform/CancellationError.h"

#include <algorithm>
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

// What the chunks hand the calling thread: finished chunks in the order they finish, or the first error; which
// chunks have been claimed, by a pool job or by the calling thread, so that each runs once; and how many jobs are
// running one, so that the caller leaves only once none still reads the tree. Once closed, no job claims a chunk.
class ChunkExchange {
public:
    explicit ChunkExchange(std::int64_t chunks) : claimed_(static_cast<size_t>(chunks)) {}

    // True for the one caller that may run `chunk`.
    bool claim(std::int64_t chunk, bool byJob) {
        std::lock_guard guard(lock_);
        if (closed_ || failed_ || claimed_[static_cast<size_t>(chunk)]) return false;
        claimed_[static_cast<size_t>(chunk)] = true;
        if (byJob) ++running_;
        return true;
    }
    void finish(FinishedChunk chunk, bool byJob) {
        std::lock_guard guard(lock_);
        finished_.push_back(std::move(chunk));
        if (byJob) --running_;
        changed_.notify_all();
    }
    void fail(std::exception_ptr error, bool byJob) {
        std::lock_guard guard(lock_);
        if (!error_) error_ = std::move(error);
        failed_ = true;
        if (byJob) --running_;
        changed_.notify_all();
    }
    // The next finished chunk, or nothing once a chunk failed.
    std::optional<FinishedChunk> next() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return failed_ || !finished_.empty(); });
        if (failed_) return std::nullopt;
        FinishedChunk chunk = std::move(finished_.front());
        finished_.pop_front();
        return chunk;
    }
    // No job claims a chunk any more; returns once none still runs one, with the first error.
    std::exception_ptr close() {
        std::unique_lock guard(lock_);
        closed_ = true;
        changed_.wait(guard, [&] { return running_ == 0; });
        return error_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<char> claimed_;
    std::deque<FinishedChunk> finished_;
    std::exception_ptr error_;
    bool failed_ = false;
    bool closed_ = false;
    std::int64_t running_ = 0;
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
    // Up to the nearest ancestor whose answer is known, in a loop: a chain of any depth is asked without recursion.
    bool below(NodeID n, NodeID asking) {
        const NodeID first = n;
        bool plain = true;
        bool asked = false;
        while (n != invalidNodeID && n != store_.root()) {
            if (n >= start_ && n < asking) {
                plain = known_[static_cast<size_t>(n - start_)] != 0;
                break;
            }
            if (n == lastAsked_) {
                plain = lastAnswer_;
                break;
            }
            asked = true;
            if (!DescendantPlaces::isPlain(store_.nameBytes(n))) {
                plain = false;
                break;
            }
            n = store_.parentID(n);
        }
        if (asked) {
            lastAsked_ = first;
            lastAnswer_ = plain;
        }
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

    const auto exchange = std::make_shared<ChunkExchange>(chunks);
    const std::stop_token stop = context.stop;
    const auto startOf = [&](std::int64_t chunk) { return chunk * chunkSize; };
    const auto endOf = [&](std::int64_t chunk) { return std::min(startOf(chunk) + chunkSize, count); };
    for (std::int64_t chunk = 0; chunk < chunks; ++chunk) {
        const std::int64_t start = startOf(chunk);
        const std::int64_t end = endOf(chunk);
        // The policy is only read, and the call outlives every chunk: the chunks share it.
        WorkerPool::shared().submitFirst([exchange, &store, &policy, shared, chunk, start, end, stop] {
            if (!exchange->claim(chunk, true)) return;
            try {
                exchange->finish(checkChunk(store, policy, shared, start, end, stop), true);
            } catch (...) {
                exchange->fail(std::current_exception(), true);
            }
        });
    }
    // The calling thread checks the chunks no worker has taken yet rather than wait for one to come free.
    for (std::int64_t chunk = 0; chunk < chunks; ++chunk) {
        if (!exchange->claim(chunk, false)) continue;
        try {
            exchange->finish(checkChunk(store, policy, shared, startOf(chunk), endOf(chunk), stop), false);
        } catch (...) {
            exchange->fail(std::current_exception(), false);
        }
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
    // Jobs not yet started find every chunk claimed and never read the tree.
    if (std::exception_ptr error = exchange->close()) std::rethrow_exception(error);
    return texts;
}

}  // namespace sorvel::JunkMeasuring
