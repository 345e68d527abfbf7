// A handle on one node of one shared scan tree, for the views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/FileFlags.h"
#include "model/FileIdentity.h"
#include "model/NodeID.h"
#include "model/SizeMode.h"
#include "platform/FileURL.h"

namespace sorvel {

class NodeStore;

struct NodeRef {
    std::shared_ptr<const NodeStore> store;
    NodeID id = invalidNodeID;

    NodeRef(std::shared_ptr<const NodeStore> store, NodeID id) : store(std::move(store)), id(id) {}

    // Identifiable by the id alone.
    NodeID identifier() const { return id; }

    std::string name() const;
    FileFlags flags() const;
    bool isDirectory() const;
    bool isPackage() const;
    bool isSymlink() const;
    bool isUnreadable() const;
    int32_t kindID() const;
    FileURL url() const;
    std::string path() const;
    int64_t fileCount() const;
    int64_t size(SizeMode mode) const;
    int64_t aggregatedSize(SizeMode mode) const;
    std::optional<FileIdentity> identity() const;
    std::optional<NodeRef> parent() const;
    bool hasChildren() const;
    int64_t childCount() const;
    std::vector<NodeRef> children() const;

    // Same store object (not equal content) and same id.
    bool operator==(const NodeRef& other) const { return store == other.store && id == other.id; }
};

}  // namespace sorvel

template <>
struct std::hash<sorvel::NodeRef> {
    size_t operator()(const sorvel::NodeRef& ref) const noexcept {
        size_t h = std::hash<const void*>{}(ref.store.get());
        return h ^ (std::hash<int32_t>{}(ref.id) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};
