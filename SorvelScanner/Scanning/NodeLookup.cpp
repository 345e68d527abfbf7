#include "NodeLookup.h"

#include <vector>

#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/UnicodeText.h"

namespace sorvel::NodeLookup {

namespace {

// Path components as file URLs split them: "/" first for an absolute path, empty pieces dropped.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    if (path.starts_with('/')) parts.emplace_back("/");
    size_t start = 0;
    while (start < path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

bool nameMatches(std::string_view stored, std::string_view wanted) {
    return stored == wanted || UnicodeText::canonicallyEqual(stored, wanted);
}

}  // namespace

std::optional<NodeID> nodeID(std::string_view path, const NodeStore& store) {
    const NodeID root = store.root();
    if (root == invalidNodeID) return std::nullopt;
    const std::string rootPath = store.path(root);
    if (path == rootPath) return root;
    if (!FilePolicy::contains(rootPath, path)) return std::nullopt;

    const auto wanted = components(path);
    const size_t skip = components(rootPath).size();
    NodeID current = root;
    for (size_t i = skip; i < wanted.size(); ++i) {
        NodeID found = invalidNodeID;
        for (NodeID child = store.firstChildID(current); child != invalidNodeID; child = store.nextSiblingID(child)) {
            if (nameMatches(store.nameBytes(child), wanted[i])) {
                found = child;
                break;
            }
        }
        if (found == invalidNodeID) return std::nullopt;
        current = found;
    }
    return current;
}

}  // namespace sorvel::NodeLookup
