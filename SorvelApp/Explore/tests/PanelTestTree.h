// Scan trees for the Explore panels' tests: nodes with both sizes, flags and modification times.
#pragma once

#include "model/NodeStore.h"

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace sorvel::test {

// Keeps a map from path keys to the nodes of one store. A node's parent is looked up by the text
// before its last slash, so a folder has to be added before what it holds, and finish() comes last
// because it finalizes the store and then sets the file kinds.
class PanelTree {
public:
    explicit PanelTree(std::string rootPath = "/scan/root") : store_(std::make_shared<NodeStore>()) {
        ids_[""] = store_->addNode(invalidNodeID, rootPath, 0, 0, FileFlags::directory, identity(S_IFDIR, 0));
    }

    NodeID folder(const std::string& path, FileFlags extra = {}) {
        return add(path, 0, 0, FileFlags::directory | extra, identity(S_IFDIR, 0));
    }
    // A regular file modified at `modified` seconds since 1970.
    NodeID file(const std::string& path, std::int64_t logical, std::int64_t physical, std::int64_t modified = 0,
                std::int32_t kind = 0) {
        const NodeID id = add(path, logical, physical, FileFlags(), identity(S_IFREG, modified));
        kinds_[id] = kind;
        return id;
    }
    // Both sizes get the same value; the modification time and the kind fall back to 0.
    NodeID file(const std::string& path, std::int64_t size) { return file(path, size, size); }
    // Any node, with or without an identity.
    NodeID node(const std::string& path, std::int64_t size, FileFlags flags, std::optional<FileIdentity> identity) {
        // No kind is recorded here, so finish() makes no setKind() call for this node.
        return add(path, size, size, flags, identity);
    }

    NodeID id(const std::string& path) const { return ids_.at(path); }
    std::shared_ptr<NodeStore> finish() {
        store_->finalize();
        for (auto [id, kind] : kinds_) store_->setKind(id, kind);
        return store_;
    }

    static FileIdentity identity(std::uint16_t type, std::int64_t modified, std::int64_t nanoseconds = 0) {
        FileIdentity identity;
        // The type bits join the permissions: S_IFREG (0100000) with 0644 gives 0100644.
        identity.mode = static_cast<std::uint16_t>(type | 0644);
        // The counter is shared by all trees in the process and raised before use, so the first
        // identity gets 101 and later ones differ. With one link each, nodes don't read as hard
        // links of one another.
        identity.inode = ++nextInode();
        identity.links = 1;
        identity.modifiedSeconds = modified;
        identity.modifiedNanoseconds = nanoseconds;
        return identity;
    }

private:
    static std::uint64_t& nextInode() {
        static std::uint64_t inode = 100;
        return inode;
    }
    NodeID add(const std::string& path, std::int64_t logical, std::int64_t physical, FileFlags flags,
               std::optional<FileIdentity> identity) {
        const auto slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const NodeID id = store_->addNode(ids_.at(parent), name, logical, physical, flags, identity);
        // A path added twice makes two nodes; the key then leads to the later one.
        ids_[path] = id;
        return id;
    }

    std::shared_ptr<NodeStore> store_;
    std::map<std::string, NodeID> ids_;
    std::map<NodeID, std::int32_t> kinds_;
};

}  // namespace sorvel::test
