// The jump from a changed folder of the latest scan into the Explore screen: allowed only while the loaded
// tree is the very scan the latest summary describes, unchanged and read completely.
#pragma once

#include "model/NodeID.h"
#include "model/ScanSummary.h"
#include "model/SizeMode.h"
#include "platform/Uuid.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace sorvel {

class NodeStore;

// What the scan session holds at the moment.
struct LoadedScan {
    bool isScanning = false;
    std::optional<Uuid> currentSummaryID;
    std::shared_ptr<const NodeStore> store;
    std::int64_t unreadableCount = 0;
    SizeMode sizeMode = SizeMode::logical;
    NodeID scanRootID = invalidNodeID;
};

// Where the Explore screen opens: the selected node and the root of the treemap.
struct ExploreJump {
    NodeID selection = invalidNodeID;
    NodeID treemapRoot = invalidNodeID;

    bool operator==(const ExploreJump&) const = default;
};

namespace ExploreJumps {

inline constexpr std::string_view availableTooltip = "Explore this entry in the current scan";
inline constexpr std::string_view unavailableTooltip = "Drill-in needs a matching current scan containing this entry";

// The top-level node named `folderName` in the loaded tree, when that tree is the latest scan's.
std::optional<NodeID> drillInTarget(std::string_view folderName, const ScanSummary& latest, const LoadedScan& scan);

// Selects the target; a directory also becomes the treemap root, anything else shows the scan root.
std::optional<ExploreJump> jump(std::optional<NodeID> target, const LoadedScan& scan);

}  // namespace ExploreJumps

}  // namespace sorvel
