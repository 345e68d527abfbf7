// What the Get Info panel shows of one node: its name, kind label and the fact rows the scan recorded.
#pragma once

#include "SorvelApp/Explore/Logic/FactRow.h"
#include "SorvelApp/Explore/Logic/StoreIdentity.h"
#include "model/NodeID.h"
#include "model/NodeStore.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct GetInfoFacts {
    static constexpr const char* noItemText = "No item selected.";

    FileURL url;
    bool isDirectory = false;
    std::string name;  // the last path component, the whole path when it has none
    std::string kind;
    std::vector<FactRow> rows;

    bool operator==(const GetInfoFacts&) const = default;

    // Nothing without a tree or for an id outside it ("No item selected.").
    static std::optional<GetInfoFacts> make(const NodeStore* store, NodeID nodeID,
                                            const std::function<std::string(std::int32_t)>& kindLabel);
    // The node of the tree the panel was opened for: nothing once the session holds another tree, so a
    // replaced tree never lends its node ids to another file.
    static std::optional<GetInfoFacts> make(const StoreIdentity& openedFor,
                                            const std::shared_ptr<const NodeStore>& current, NodeID nodeID,
                                            const std::function<std::string(std::int32_t)>& kindLabel);
};

}  // namespace sorvel
