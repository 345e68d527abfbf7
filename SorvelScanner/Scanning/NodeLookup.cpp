#include "NodeLookup.h"

#include <vector>

#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

namespace sorvel::NodeLookup {

namespace {

bool nameMatches(std::string_view stored, std::string_view wanted) {
    return stored == wanted || UnicodeText::canonicallyEqual(stored, wanted);
}

}  // namespace

std::optional<NodeID> nodeID(std::string_view path, const NodeStore& store) {
    return walk(path, store, [&store](NodeID parent, std::string_view name) -> std::optional<NodeID> {
        for (NodeID child = store.firstChildID(parent); child != invalidNodeID; child = store.nextSiblingID(child))
            if (nameMatches(store.nameBytes(child), name)) return child;
        return std::nullopt;
    });
}

std::optional<NodeID> walk(std::string_view path, const NodeStore& store, const ChildNamed& child) {
    const NodeID root = store.root();
    if (root == invalidNodeID) return std::nullopt;
    const std::string rootPath = store.path(root);
    if (path == rootPath) return root;
    if (!FilePolicy::contains(rootPath, path)) return std::nullopt;

    const auto wanted = PathComponents::of(path);
    const size_t skip = PathComponents::of(rootPath).size();
    NodeID current = root;
    for (size_t i = skip; i < wanted.size(); ++i) {
        const auto found = child(current, wanted[i]);
        if (!found) return std::nullopt;
        current = *found;
    }
    return current;
}

}  // namespace sorvel::NodeLookup
