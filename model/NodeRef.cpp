#include "NodeRef.h"

#include "model/NodeStore.h"

namespace sorvel {

std::string NodeRef::name() const { return store->name(id); }
FileFlags NodeRef::flags() const { return store->flags(id); }
bool NodeRef::isDirectory() const { return flags().contains(FileFlags::directory); }
bool NodeRef::isPackage() const { return flags().contains(FileFlags::package); }
bool NodeRef::isSymlink() const { return flags().contains(FileFlags::symlink); }
bool NodeRef::isUnreadable() const { return flags().contains(FileFlags::unreadable); }
int32_t NodeRef::kindID() const { return store->kind(id); }
FileURL NodeRef::url() const { return store->url(id); }
std::string NodeRef::path() const { return store->path(id); }
int64_t NodeRef::fileCount() const { return store->fileCount(id); }
int64_t NodeRef::size(SizeMode mode) const { return store->size(id, mode); }
int64_t NodeRef::aggregatedSize(SizeMode mode) const { return store->aggregatedSize(id, mode); }
std::optional<FileIdentity> NodeRef::identity() const { return store->identity(id); }

std::optional<NodeRef> NodeRef::parent() const {
    NodeID p = store->parentID(id);
    if (p == invalidNodeID) return std::nullopt;
    return NodeRef(store, p);
}

bool NodeRef::hasChildren() const { return store->firstChildID(id) != invalidNodeID; }
int64_t NodeRef::childCount() const { return store->childCount(id); }

std::vector<NodeRef> NodeRef::children() const {
    std::vector<NodeRef> refs;
    store->forEachChild(id, [&](NodeID child) { refs.emplace_back(store, child); });
    return refs;
}

}  // namespace sorvel
