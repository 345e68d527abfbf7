// What the Explore inspector shows of one node: summary, facts, path and whether and why it may be
// deleted; and the node's largest children. Plain data, derived from the tree and the session's state.
#pragma once

#include "SorvelApp/Explore/Logic/FactRow.h"
#include "model/NodeID.h"
#include "model/NodeStore.h"
#include "model/SizeMode.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

// The state the inspector reads besides the tree.
struct InspectorContext {
    SizeMode sizeMode = SizeMode::physical;
    NodeID scanRootID = invalidNodeID;
    bool isScanning = false;
    bool cleanupBusy = false;
    FileURL home;
    // Kind id to its label (the session's kindLabel).
    std::function<std::string(std::int32_t)> kindLabel;
};

struct InspectorFacts {
    static constexpr std::size_t largestChildrenLimit = 4;

    bool isDirectory = false;
    std::string iconSymbol;  // "folder.fill" or "doc.fill"
    std::string name;
    std::string kind;
    std::string size;  // in the session's size mode
    std::string share;  // "12.5% of the scanned folder"
    std::vector<FactRow> facts;
    std::string path;
    std::string openTitle;  // "Open folder" or "Open file"
    std::string openSymbol;  // "folder" or "doc"
    std::optional<std::string> protectionNote;
    bool deleteDisabled = false;
    std::string deleteHelp;

    bool operator==(const InspectorFacts&) const = default;

    // `nodeID` must lie in the tree.
    static InspectorFacts make(const NodeStore& store, NodeID nodeID, const InspectorContext& context);

    // Percentage of the scan root's aggregated size; 0 without a scan root or when it holds nothing.
    static double shareOfScanRoot(const NodeStore& store, NodeID nodeID, NodeID scanRootID, SizeMode mode);

    // The node's direct children by aggregated size, largest first (equal sizes in insertion order),
    // at most four. Reads only the tree's structure and sizes, so it may run on any thread.
    static std::vector<NodeID> largestChildren(const NodeStore& store, NodeID nodeID, SizeMode mode);
};

}  // namespace sorvel
