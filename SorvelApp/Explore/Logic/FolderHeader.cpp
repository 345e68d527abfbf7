/*
 * Reads the header's texts from the tree for the folder shown. Each function that takes a store
 * passes it and its ids through valid() first and has its own answer when that fails: no segments,
 * a placeholder name or no size line. One size mode selects both the figure and the words after
 * it, so the two agree.
 */
#include "SorvelApp/Explore/Logic/FolderHeader.h"

#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "model/NodeStore.h"
#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"
#include "treemap/TreemapNavigation.h"

namespace sorvel {

namespace {

// The null test must stay first, because count() is called through the pointer. Ids run from 0 to
// count() - 1.
bool valid(const NodeStore* store, NodeID id) { return store && id >= 0 && id < store->count(); }

}  // namespace

std::vector<BreadcrumbSegment> FolderHeader::breadcrumb(const NodeStore* store, NodeID scanRoot, NodeID treemapRoot) {
    std::vector<BreadcrumbSegment> segments;
    if (!valid(store, scanRoot) || !valid(store, treemapRoot)) return segments;
    const std::vector<NodeID> ids = TreemapNavigation::breadcrumb(treemapRoot, scanRoot, *store);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        BreadcrumbSegment segment;
        segment.id = ids[i];
        segment.label =
            ids[i] == scanRoot ? UnicodeText::decodedForDisplay(store->url(ids[i]).path) : store->name(ids[i]);
        segment.chevronBefore = i > 0;
        segment.enabled = ids[i] != treemapRoot;
        segment.accessibilityLabel =
            i + 1 == ids.size() ? segment.label + ", current folder" : "Go to " + segment.label;
        segments.push_back(std::move(segment));
    }
    return segments;
}

std::string FolderHeader::currentFolderName(const NodeStore* store, NodeID treemapRoot) {
    if (!valid(store, treemapRoot)) return "A closer look.";
    const std::string last = store->url(treemapRoot).lastPathComponent();
    // The root path "/" has no last component, hence the fixed word.
    return last.empty() ? "Storage" : UnicodeText::decodedForDisplay(last);
}

std::string FolderHeader::sizeModeWords(SizeMode mode) {
    return mode == SizeMode::physical ? "size on disk" : "file size";
}

std::optional<std::string> FolderHeader::sizeLine(const NodeStore* store, NodeID treemapRoot, SizeMode mode) {
    if (!valid(store, treemapRoot)) return std::nullopt;
    const std::int64_t files = store->fileCount(treemapRoot);
    // Only exactly 1 takes the singular, so an empty folder reads "0 files".
    const std::string count = files == 1 ? "1 file" : sharedNumberFormatter().stringOrPlainDigits(files) + " files";
    return sharedByteCountFormatter().string(store->aggregatedSize(treemapRoot, mode)) + " · " + count + " · " +
           sizeModeWords(mode);
}

void FolderHeader::goToFolder(ScanNavigation& navigation, NodeID id) { navigation.goTo(id); }

}  // namespace sorvel
