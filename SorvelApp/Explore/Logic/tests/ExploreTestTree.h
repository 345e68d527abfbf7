// Small scan trees built in memory for the Explore tests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "model/NodeStore.h"

namespace sorvel::test {

// Adds nodes by path-like keys ("a/b") under one root; files get the given size.
class TreeBuilder {
public:
    explicit TreeBuilder(std::string rootPath = "/scan/root") : TreeBuilder(std::move(rootPath), std::nullopt) {}
    NodeID folder(const std::string& path, FileFlags extra = {}) {
        return add(path, 0, 0, FileFlags::directory | extra, std::nullopt);
    }
    NodeID file(const std::string& path, std::int64_t size, std::int32_t kind = 0) {
        return withKind(add(path, size, size, FileFlags(), std::nullopt), kind);
    }
    NodeID id(const std::string& path) const { return ids_.at(path); }
    std::shared_ptr<NodeStore> finish() {
        store_->finalize();
        for (auto [id, kind] : kinds_) store_->setKind(id, kind);
        return store_;
    }

protected:
    TreeBuilder(std::string rootPath, std::optional<FileIdentity> rootIdentity)
        : store_(std::make_shared<NodeStore>()) {
        ids_[""] = store_->addNode(invalidNodeID, rootPath, 0, 0, FileFlags::directory, rootIdentity);
    }
    // The node at `path`, under the node its parent key names.
    NodeID add(const std::string& path, std::int64_t logical, std::int64_t physical, FileFlags flags,
               std::optional<FileIdentity> identity) {
        const auto slash = path.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const NodeID id = store_->addNode(ids_.at(parent), name, logical, physical, flags, identity);
        ids_[path] = id;
        return id;
    }
    // The kind `finish` gives the file.
    NodeID withKind(NodeID id, std::int32_t kind) {
        kinds_[id] = kind;
        return id;
    }

private:
    std::shared_ptr<NodeStore> store_;
    std::map<std::string, NodeID> ids_;
    std::map<NodeID, std::int32_t> kinds_;
};

}  // namespace sorvel::test
