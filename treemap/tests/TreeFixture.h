// Builds small finalised scan trees for the treemap tests.
#pragma once

#include <memory>
#include <string>

#include "model/NodeStore.h"

namespace sorvel::testing {

class TreeFixture {
public:
    TreeFixture() : store(std::make_shared<NodeStore>()) {}

    NodeID folder(NodeID parent, const std::string& name = "folder") {
        return store->addNode(parent, name, 0, 0, FileFlags::directory);
    }
    NodeID file(NodeID parent, std::int64_t size, const std::string& name = "file") {
        return store->addNode(parent, name, size, size, FileFlags());
    }
    NodeID package(NodeID parent, std::int64_t size, const std::string& name = "Tool.app") {
        return store->addNode(parent, name, size, size, FileFlags::directory | FileFlags::package);
    }
    // Finalises and returns the store; kinds may still be set afterwards.
    const NodeStore& finished() {
        store->finalize();
        return *store;
    }

    std::shared_ptr<NodeStore> store;
};

}  // namespace sorvel::testing
