#include "NodeLookupIndex.h"

#include "NodeLookup.h"
#include "platform/UnicodeText.h"

namespace sorvel {

namespace {

// Names that are canonically equal share one key; ASCII is its own composed form.
std::string key(std::string_view name) {
    return UnicodeText::isASCII(name) ? std::string(name) : UnicodeText::nfc(name);
}

}  // namespace

NodeLookupIndex::NodeLookupIndex(const NodeStore& store) : store_(store) {}

std::optional<NodeID> NodeLookupIndex::nodeID(std::string_view path) {
    return NodeLookup::walk(path, store_, [this](NodeID parent, std::string_view name) -> std::optional<NodeID> {
        const auto& children = childrenOf(parent);
        const auto found = children.find(key(name));
        if (found == children.end()) return std::nullopt;
        return found->second;
    });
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
