// What the Explore header says about the folder shown: the breadcrumb from the scanned folder down to
// it, its name, and its size line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/NodeID.h"
#include "model/SizeMode.h"

namespace sorvel {

class NodeStore;
class ScanNavigation;

struct BreadcrumbSegment {
    NodeID id = invalidNodeID;
    // The scanned folder's full path, else the node's name.
    std::string label;
    // A chevron before every segment but the first.
    bool chevronBefore = false;
    // Only the folder shown is not a link.
    bool enabled = true;
    std::string accessibilityLabel;

    bool operator==(const BreadcrumbSegment&) const = default;
};

namespace FolderHeader {

inline constexpr const char* placeholderCrumb = "Explore your storage";

// Empty without a tree or roots: the row reads placeholderCrumb instead.
std::vector<BreadcrumbSegment> breadcrumb(const NodeStore* store, NodeID scanRoot, NodeID treemapRoot);
// The folder's last path component, "Storage" for "/", "A closer look." without a folder.
std::string currentFolderName(const NodeStore* store, NodeID treemapRoot);
// "12.3 GB · 1,234 files · size on disk"; none without a folder.
std::optional<std::string> sizeLine(const NodeStore* store, NodeID treemapRoot, SizeMode mode);
// "size on disk" or "file size".
std::string sizeModeWords(SizeMode mode);

// A breadcrumb click: that folder is shown and nothing is selected.
void goToFolder(ScanNavigation& navigation, NodeID id);

}  // namespace FolderHeader

}  // namespace sorvel
