// The item actions of the Explore screen for one node, the menu that lists them, and the permanent
// deletion: what its confirmation shows and the request handed to the cleanup engine once confirmed.
// No Qt: the screen shows the menus and sheets and does the desktop part.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "model/NodeID.h"
#include "platform/FileURL.h"

namespace sorvel {

class NodeStore;
class ScanSession;
struct ExploreServices;

// moveToTrash is "Delete Permanently…", which deletes for good.
enum class ItemAction { open, reveal, getInfo, copyPath, zoomIn, moveToTrash };

struct ItemMenuEntry {
    bool separator = false;
    std::string title;
    // None for a separator, and for an item shown disabled.
    std::optional<ItemAction> action;

    bool operator==(const ItemMenuEntry&) const = default;
};

// What a delete confirmation sheet shows.
struct DeleteConfirmationSheet {
    struct Item {
        std::string name;
        std::optional<std::string> path;
        bool operator==(const Item&) const = default;
    };
    enum class Intent { destructive, information };

    std::string title;
    std::optional<std::string> summary;
    std::string message;
    std::vector<Item> items;
    std::string action;
    Intent intent = Intent::destructive;

    bool operator==(const DeleteConfirmationSheet&) const = default;
};

namespace ExploreItemActions {

inline constexpr const char* deletionReason = "Explicitly selected in Explore.";

// The items of the node's menu; empty without a tree or for an id out of range.
std::vector<ItemMenuEntry> menuEntries(const ScanSession& session, NodeID nodeID);

// Whether a deleting action may start now: a tree, no scan, an idle cleanup engine.
bool canDelete(const ExploreServices& services);

// The sheet for deleting the node made at `url`: none when the action does nothing (a scan or a
// cleanup runs, the node is gone or moved, it has no identity); a refusal when it may not go.
std::optional<DeleteConfirmationSheet> confirmation(const ExploreServices& services, NodeID nodeID, const FileURL& url);

// After confirmation, every check again: the same tree object as when asked, no scan or cleanup,
// the node still at `url` with an identity, not the scanned folder. The one request, or none.
std::optional<CleanupRequest> confirmedRequest(const ExploreServices& services,
                                               const std::shared_ptr<NodeStore>& askedStore, NodeID nodeID,
                                               const FileURL& url);

// Hands the confirmed request to the cleanup engine; false, and nothing starts, when a check refuses it.
bool deleteConfirmed(const ExploreServices& services, const std::shared_ptr<NodeStore>& askedStore, NodeID nodeID,
                     const FileURL& url);

}  // namespace ExploreItemActions

}  // namespace sorvel
