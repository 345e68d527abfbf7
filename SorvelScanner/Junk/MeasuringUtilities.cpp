/*
 * Stateless helpers around junk measuring: they turn a file status into allocated bytes, pick out
 * running names and scan targets, order candidates and size the chunks that checkNodesInParallel
 * works through. Nothing is kept between calls. recordLocationTiming and sortCandidatesBySize
 * change what their caller passes in, while the others return a fresh result.
 */
#include "MeasuringUtilities.h"

#include "SorvelScanner/Policy/NormalizedPath.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"
#include "platform/Statx.h"

#include <algorithm>
#include <numeric>
#include <limits>

namespace sorvel::JunkMeasuring {

std::int64_t allocatedBytes(const StatxRecord& record) {
    // Clamping before the multiplication keeps the product within a signed 64-bit value: 8 blocks
    // give 4096 bytes, and a block count above the cap gives 512 bytes less than 2^63 instead of
    // wrapping round.
    constexpr std::uint64_t maxBlocks = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / 512;
    return static_cast<std::int64_t>(std::min(record.blocks, maxBlocks) * 512);
}

std::int64_t allocatedSizeIfUnchanged(int parent, const std::string& name, const FileIdentity& expected) {
    const auto record = Statx::at(parent, name);
    // A missing entry and a replaced one end in the same error. The size below comes from the very
    // record whose identity was compared, so no second read can slip in between.
    if (!record || FileIdentity::fromStatx(*record) != expected) throw IdentityError::unavailable();
    return allocatedBytes(*record);
}

std::set<std::string> runningTools(const std::set<std::string>& running, const std::set<std::string>& required) {
    std::set<std::string> tools;
    if (required.empty()) return tools;
    // Each name is put in a snapshot of its own, so the result tells which names matched and not
    // merely that one did.
    for (const std::string& name : running)
        if (RunningProcessSnapshot{{name}, true}.matches(required)) tools.insert(name);
    return tools;
}

void recordLocationTiming(JunkCategory category, std::int64_t entries, double enumerationSeconds, double startedAt,
                          double now, ScanPerformance& performance, std::int64_t& filesChecked) {
    const double checking = std::max(0.0, now - startedAt - enumerationSeconds);
    performance.locations.push_back({std::string(rawValue(category)), entries, enumerationSeconds, checking});
    filesChecked += entries;
}

std::vector<JunkScanTarget> targets(const std::vector<JunkScanTarget>& all, JunkCategory category) {
    std::vector<JunkScanTarget> selected;
    for (const JunkScanTarget& target : all)
        if (target.category() == category) selected.push_back(target);
    return selected;
}

void sortCandidatesBySize(std::vector<JunkCandidate>& candidates) {
    // The order is found on the sizes alone, then the candidates, large as they are, are moved into it in place
    // (along each cycle of the order), each about once and into no new storage.
    std::vector<std::size_t> order(candidates.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // order[k] becomes the index of the candidate that belongs at k: sizes 10, 30, 20 give the
    // order 1, 2, 0.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return candidates[a].bytes > candidates[b].bytes; });
    for (std::size_t start = 0; start < order.size(); ++start) {
        if (order[start] == start) continue;
        JunkCandidate held = std::move(candidates[start]);
        std::size_t at = start;
        while (order[at] != start) {
            const std::size_t from = order[at];
            candidates[at] = std::move(candidates[from]);
            // Marking the place as settled lets the outer loop skip it. For the order 1, 2, 0 one
            // cycle moves 30 and 20 forward, and the held 10 goes into the last place.
            order[at] = at;
            at = from;
        }
        candidates[at] = std::move(held);
        order[at] = at;
    }
}

bool holdsExcludedPath(const std::vector<std::string>& exclusions, const FileURL& url) {
    const NormalizedPath node(url.path);
    for (const std::string& exclusion : exclusions) {
        const std::string excluded = NormalizedPath::normalize(exclusion);
        // Only this direction counts: an exclusion of /a does not make /a/b hold an excluded path.
        if (excluded == node.key() || excluded.starts_with(node.prefix())) return true;
    }
    return false;
}

std::int64_t policyCheckChunkSize(std::int64_t nodeCount, std::int64_t activeProcessors) {
    // 100000 nodes on 8 processors give 3125 a chunk, while 1000 nodes would give 31 and are
    // raised to 64. A processor count of zero or less is taken as one, which avoids dividing by
    // zero.
    return std::max<std::int64_t>(64, nodeCount / (4 * std::max<std::int64_t>(1, activeProcessors)));
}

}  // namespace sorvel::JunkMeasuring
