// Checking every entry of one folder location's scan tree against the deletion policy, in parallel chunks.
#pragma once

#include "JunkScanContext.h"
#include "ScanTimingProgress.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "model/NodeStore.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvel::JunkMeasuring {

// One element per node, in node order: the policy's refusal text, or nothing when it accepted the node or the
// node has no identity. A tree of one chunk is checked on the calling thread: handing it over would only add the
// wait. Chunks of policyCheckChunkSize nodes are queued on the shared worker pool ahead of the jobs queued there
// before, and the calling thread checks every chunk no worker has started yet, all reading `policy`; `timing` hears
// `files` (filesCheckedBefore + nodes of finished chunks) on the calling thread at most once per 4096 nodes. Returns
// only once no worker still checks a chunk. A cancelled context ends every chunk and throws CancellationError, with
// no result. Entries below the root reached through plain names (DescendantPlaces) share one place, read once per
// chunk.
std::vector<std::optional<std::string>>
checkNodesInParallel(const NodeStore& store, const FilePolicy& policy, std::int64_t filesCheckedBefore,
                     const std::function<void(const ScanTimingProgress&)>& timing, const JunkScanContext& context);

}  // namespace sorvel::JunkMeasuring
