#include "SorvelScanner/Duplicates/DuplicateFinder.h"
#include "platform/SaturatingMath.h"

#include "SorvelScanner/Duplicates/DuplicateProgressReporter.h"
#include "SorvelScanner/Duplicates/HashingWorker.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "platform/CancellationError.h"
#include "platform/ParallelWork.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace sorvel::DuplicateFinder {

bool isExcluded(std::string_view path, const PathMatcher& exclusions) { return exclusions.contains(path); }

DuplicateAnalysis analyze(const NodeStore& store, const std::vector<std::string>& exclusions,
                          const ProgressFunction& progress, std::stop_token stop) {
    DuplicateProgressReporter reporter(progress, stop);
    reporter.sendNow();

    // Size pass: every regular file of the tree; candidates are kept as (size, node) until they are hashed.
    const PathMatcher excluded(exclusions);
    std::vector<Candidate> candidates;
    std::unordered_map<int64_t, int64_t> bucketSizes;  // for the progress counts only
    int64_t filesChecked = 0;
    for (NodeID id = 0; id < store.count(); ++id) {
        checkCancellation(stop);
        if (!store.hasIdentity(id)) continue;
        const FileIdentity identity = *store.identity(id);
        if (!identity.isRegular()) continue;
        ++filesChecked;
        if (reporter.active()) {
            reporter.state.filesChecked = filesChecked;
            if (filesChecked % 256 == 0) {
                reporter.state.currentPath = store.path(id);
                reporter.throttled();
            }
        }
        // Every sighting of a hard-linked file stays out: its other names may lie outside the tree.
        if (identity.links != 1 || identity.size <= 0) continue;
        if (!excluded.empty() && isExcluded(store.path(id), excluded)) continue;
        candidates.emplace_back(identity.size, id);
        if (reporter.active()) {
            const int64_t count = ++bucketSizes[identity.size];
            if (count == 2) {
                reporter.state.candidateCount += 2;
                reporter.state.candidateBytes = SaturatingMath::addBytes(
                    SaturatingMath::addBytes(reporter.state.candidateBytes, identity.size), identity.size);
            } else if (count > 2) {
                reporter.state.candidateCount += 1;
                reporter.state.candidateBytes = SaturatingMath::addBytes(reporter.state.candidateBytes, identity.size);
            }
        }
    }
    bucketSizes = {};
    reporter.state.filesChecked = filesChecked;
    reporter.state.stage = DuplicateProgress::Stage::comparing;
    reporter.sendNow();

    // Size buckets of two or more, largest size first (the groups' final order), ascending ids within one; their
    // members kept in place, one bucket after another, the others dropped.
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::pair<std::size_t, std::size_t>> buckets;  // first member, count
    std::size_t kept = 0;
    for (std::size_t first = 0; first < candidates.size();) {
        std::size_t end = first + 1;
        while (end < candidates.size() && candidates[end].first == candidates[first].first) ++end;
        if (end - first >= 2) {
            buckets.emplace_back(kept, end - first);
            for (std::size_t i = first; i < end; ++i) candidates[kept++] = candidates[i];
        }
        first = end;
    }
    candidates.resize(kept);
    const std::vector<Candidate>& members = candidates;

    // Work in parallel; only the analysing thread (worker 0) reports, also while it waits for the others. First
    // the first blocks, in node order and in runs of neighbours, then the buckets, each whole on one worker.
    constexpr std::size_t runLength = 256;
    std::vector<std::uint32_t> inNodeOrder(members.size());
    std::iota(inNodeOrder.begin(), inNodeOrder.end(), 0u);
    std::sort(inNodeOrder.begin(), inNodeOrder.end(),
              [&members](std::uint32_t a, std::uint32_t b) { return members[a].second < members[b].second; });
    const std::size_t runs = (members.size() + runLength - 1) / runLength;
    std::vector<FirstBlock> blocks(members.size());
    std::vector<BucketOutcome> outcomes(runs + buckets.size());
    const int threads = ParallelWork::threadCount(std::max(runs, buckets.size()), mostHashingThreads);
    std::vector<std::unique_ptr<HashingWorker>> workers(static_cast<std::size_t>(threads));
    const auto workerFor = [&](int worker) -> HashingWorker& {
        auto& state = workers[std::size_t(worker)];
        if (!state) state = std::make_unique<HashingWorker>(reporter, worker == 0, stop);
        return *state;
    };
    const auto idle = [&reporter] { reporter.throttled(); };
    const auto interval = std::chrono::milliseconds(progressInterval / 1'000'000);
    ParallelWork::forEach(
        runs, threads,
        [&](std::size_t run, int worker) {
            HashingWorker& hashing = workerFor(worker);
            const std::size_t end = std::min(members.size(), (run + 1) * runLength);
            for (std::size_t i = run * runLength; i < end; ++i) {
                const std::uint32_t member = inNodeOrder[i];
                hashing.readFirstBlock(store, members[member], blocks[member], outcomes[run]);
            }
        },
        idle, interval);
    inNodeOrder = {};
    ParallelWork::forEach(
        buckets.size(), threads,
        [&](std::size_t bucket, int worker) {
            const auto [first, count] = buckets[bucket];
            workerFor(worker).hashBucket(store, std::span(members).subspan(first, count),
                                         std::span(blocks).subspan(first, count), outcomes[runs + bucket]);
        },
        idle, interval);
    workers.clear();

    std::vector<DuplicateGroup> groups;
    std::unordered_set<std::string> skipped;
    std::unordered_set<std::string> unreadable;
    for (auto& outcome : outcomes) {
        for (auto& group : outcome.groups) groups.push_back(std::move(group));
        for (auto& path : outcome.skipped) skipped.insert(std::move(path));
        for (auto& path : outcome.unreadable) unreadable.insert(std::move(path));
    }
    // A path is counted once: a change seen at any step outweighs a failed read.
    for (const std::string& path : skipped) unreadable.erase(path);
    reporter.send();

    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.keeper().identity.size > b.keeper().identity.size;
    });
    return DuplicateAnalysis{std::move(groups), int64_t(skipped.size()), filesChecked, int64_t(unreadable.size())};
}

std::vector<DuplicateGroup> find(const NodeStore& store, const std::vector<std::string>& exclusions,
                                 std::stop_token stop) {
    return analyze(store, exclusions, {}, stop).groups;
}

}  // namespace sorvel::DuplicateFinder
