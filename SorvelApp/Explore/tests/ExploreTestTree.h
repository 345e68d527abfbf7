// Small scan trees built in memory for the Explore tests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "model/NodeStore.h"

namespace sorvel::test {

// Adds nodes by path-like keys ("a/b") under one root; files get the given size.
class TreeBuilder {
public:
    explicit TreeBuilder(std::string rootPath = "/scan/root") : store_(std::make_shared<NodeStore>()) {
        // The root sits under the empty key, which is the parent add() looks up for a path without
        // a slash.
        ids_[""] = store_->addNode(invalidNodeID, rootPath, 0, 0, FileFlags::directory);
    }
    NodeID folder(const std::string& path, FileFlags extra = {}) {
        return add(path, 0, FileFlags::directory | extra);
    }
    NodeID file(const std::string& path, std::int64_t size, std::int32_t kind = 0) {
        const NodeID id = add(path, size, FileFlags());
        kinds_[id] = kind;
        return id;
    }
    // Throws std::out_of_range for a path that was not added.
    NodeID id(const std::string& path) const { return ids_.at(path); }
    std::shared_ptr<NodeStore> finish() {
        store_->finalize();
        // Kinds wait in kinds_ until finalize() has run and are then set node by node; folders
        // have no entry and get no setKind() call.
        for (auto [id, kind] : kinds_) store_->setKind(id, kind);
        return store_;
    }

private:
    NodeID add(const std::string& path, std::int64_t size, FileFlags flags) {
        // Splits at the last slash: "a/b" gives parent "a" and name "b", plain "a" gives the root
        // as parent. The parent must have been added already, or ids_.at() throws before a node is
        // made.
        const auto slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const NodeID id = store_->addNode(ids_.at(parent), name, size, size, flags);
        ids_[path] = id;
        return id;
    }
    std::shared_ptr<NodeStore> store_;
    std::map<std::string, NodeID> ids_;
    std::map<NodeID, std::int32_t> kinds_;
};

}  // namespace sorvel::test
