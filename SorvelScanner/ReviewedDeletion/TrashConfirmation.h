// The refusal, or the confirmation texts, for permanently deleting scan-tree items.
#pragma once

#include "model/NodeID.h"
#include "model/SizeMode.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sorvel {

class NodeStore;

struct TrashConfirmation {
    enum class Case { refused, confirm };

    Case kind = Case::refused;
    std::string reason;  // refused: why the item cannot be deleted
    std::string title;  // confirm
    std::string message;  // confirm

    static TrashConfirmation refused(std::string reason) { return {Case::refused, std::move(reason), {}, {}}; }
    static TrashConfirmation confirm(std::string title, std::string message) {
        return {Case::confirm, {}, std::move(title), std::move(message)};
    }

    // For one node of the scan tree; nothing on disk is read.
    static TrashConfirmation make(const NodeStore& store, NodeID nodeID, NodeID scanRoot, SizeMode mode,
                                  const FileURL& home);
    // For several named items of a known total size.
    static TrashConfirmation batch(const std::vector<std::string>& names, int64_t totalBytes);

    bool operator==(const TrashConfirmation&) const = default;
};

}  // namespace sorvel
