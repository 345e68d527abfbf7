#include "treemap/TreemapNavigation.h"

#include <algorithm>
#include <utility>

namespace sorvel::TreemapNavigation {

namespace {

bool isValid(NodeID id, const NodeStore& store) { return id >= 0 && id < store.count(); }

bool isStrictDescendant(NodeID node, NodeID ancestor, const NodeStore& store) {
    for (NodeID current = store.parentID(node); current != invalidNodeID; current = store.parentID(current)) {
        if (current == ancestor) return true;
    }
    return false;
}

}  // namespace

std::vector<NodeID> orderedChildren(NodeID node, const NodeStore& store, SizeMode mode) {
    std::vector<std::pair<std::int64_t, NodeID>> sized;
    store.forEachChild(node, [&](NodeID child) {
        const std::int64_t size = store.aggregatedSize(child, mode);
        if (size > 0) sized.emplace_back(size, child);
    });
    std::sort(sized.begin(), sized.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<NodeID> ids;
    ids.reserve(sized.size());
    for (const auto& entry : sized) ids.push_back(entry.second);
    return ids;
}

NodeID move(Move move, NodeID from, NodeID root, const NodeStore& store, SizeMode mode) {
    if (!isValid(root, store)) return from;
    if (from == root || !isValid(from, store) || !isStrictDescendant(from, root, store)) {
        const std::vector<NodeID> top = orderedChildren(root, store, mode);
        return top.empty() ? from : top.front();
    }

    switch (move) {
    case Move::previous:
    case Move::next: {
        const std::vector<NodeID> siblings = orderedChildren(store.parentID(from), store, mode);
        const auto position = std::find(siblings.begin(), siblings.end(), from);
        if (position == siblings.end()) return from;
        if (move == Move::previous) return position == siblings.begin() ? from : *(position - 1);
        return position + 1 == siblings.end() ? from : *(position + 1);
    }
    case Move::parent: {
        const NodeID parent = store.parentID(from);
        return parent == root ? from : parent;
    }
    case Move::firstChild: {
        const std::vector<NodeID> children = orderedChildren(from, store, mode);
        return children.empty() ? from : children.front();
    }
    }
    return from;
}

std::vector<NodeID> breadcrumb(NodeID to, NodeID scanRoot, const NodeStore& store) {
    if (!isValid(to, store) || (to != scanRoot && !isStrictDescendant(to, scanRoot, store))) return {scanRoot};
    std::vector<NodeID> path;
    for (NodeID current = to;; current = store.parentID(current)) {
        path.push_back(current);
        if (current == scanRoot) break;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

}  // namespace sorvel::TreemapNavigation
