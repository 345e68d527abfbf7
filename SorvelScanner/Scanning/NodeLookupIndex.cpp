#include "NodeLookupIndex.h"

#include <vector>

#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

namespace sorvel {

namespace {

// Names that are canonically equal share one key; ASCII is its own composed form.
std::string key(std::string_view name) {
    return UnicodeText::isASCII(name) ? std::string(name) : UnicodeText::nfc(name);
}

}  // namespace

NodeLookupIndex::NodeLookupIndex(const NodeStore& store)
    : store_(store), rootPath_(store.root() == invalidNodeID ? std::string() : store.path(store.root())) {}

std::optional<NodeID> NodeLookupIndex::nodeID(std::string_view path) {
    const NodeID root = store_.root();
    if (root == invalidNodeID) return std::nullopt;
    if (path == rootPath_) return root;
    if (!FilePolicy::contains(rootPath_, path)) return std::nullopt;

    const auto wanted = PathComponents::of(path);
    const size_t skip = PathComponents::of(rootPath_).size();
    NodeID current = root;
    for (size_t i = skip; i < wanted.size(); ++i) {
        const auto& children = childrenOf(current);
        const auto found = children.find(key(wanted[i]));
        if (found == children.end()) return std::nullopt;
        current = found->second;
    }
    return current;
}

const std::unordered_map<std::string, NodeID>& NodeLookupIndex::childrenOf(NodeID parent) {
    auto [entry, made] = children_.try_emplace(parent);
    if (!made) return entry->second;
    // The first of several canonically equal names answers, as a walk through the children in order would.
    for (NodeID child = store_.firstChildID(parent); child != invalidNodeID; child = store_.nextSiblingID(child))
        entry->second.try_emplace(key(store_.nameBytes(child)), child);
    return entry->second;
}

}  // namespace sorvel
