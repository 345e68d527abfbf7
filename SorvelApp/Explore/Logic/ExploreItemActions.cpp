/*
 * Builds the context menu of a scanned item and takes its deletion through two stages, the
 * question and the confirmed request. confirmation() makes the sheet to show; after the user
 * agrees, deleteConfirmed() has confirmedRequest() check everything again, because the tree or the
 * running work may have changed while the sheet was open. Both stages start with canDelete() and
 * compare the node's path with the one the caller holds. The functions keep no state of their own,
 * so the caller carries the tree, node and URL from one stage to the next.
 */
#include "SorvelApp/Explore/Logic/ExploreItemActions.h"

#include "SorvelApp/Explore/Logic/ExploreServices.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "SorvelScanner/ReviewedDeletion/TrashConfirmation.h"
#include "model/NodeStore.h"
#include "platform/UnicodeText.h"

namespace sorvel {

namespace {

// With a count of 5, the ids 0 to 4 pass; -1 and 5 don't.
bool inRange(const NodeStore& store, NodeID id) { return id >= 0 && id < store.count(); }

}  // namespace

std::vector<ItemMenuEntry> ExploreItemActions::menuEntries(const ScanSession& session, NodeID nodeID) {
    const auto& store = session.store.get();
    if (!store || !inRange(*store, nodeID)) return {};
    std::vector<ItemMenuEntry> entries{
        {false, "Open", ItemAction::open},
        {false, "Reveal in Finder", ItemAction::reveal},
        {true, {}, std::nullopt},
        {false, "Get Info", ItemAction::getInfo},
        {false, "Copy Path", ItemAction::copyPath},
        {true, {}, std::nullopt},
    };
    if (store->isDirectory(nodeID)) entries.push_back({false, "Look Inside", ItemAction::zoomIn});
    // The scan root keeps this entry but gets no action with it; confirmedRequest() also turns the
    // root down, so the rule doesn't rest on the menu alone.
    entries.push_back({false, "Delete Permanently\u2026",
                       nodeID == session.scanRootID.get() ? std::nullopt : std::optional(ItemAction::moveToTrash)});
    return entries;
}

bool ExploreItemActions::canDelete(const ExploreServices& services) {
    return services.session.store.get() && !services.session.isScanning.get() && !services.cleanup.busy.get();
}

std::optional<DeleteConfirmationSheet> ExploreItemActions::confirmation(const ExploreServices& services, NodeID nodeID,
                                                                        const FileURL& url) {
    // Has to come first: it also rules out a null tree, which is dereferenced below.
    if (!canDelete(services)) return std::nullopt;
    const ScanSession& session = services.session;
    const NodeStore& store = *session.store.get();
    if (!inRange(store, nodeID)) return std::nullopt;
    // A node id means something only within its own tree, so the path shows whether it still names
    // the item the caller meant. An item without an identity gets no sheet, since
    // confirmedRequest() couldn't build a request for it.
    if (store.url(nodeID).path != url.path || !store.hasIdentity(nodeID)) return std::nullopt;

    const TrashConfirmation answer = TrashConfirmation::make(
        store, nodeID, session.scanRootID.get(), services.navigation.sizeMode.get(), services.cleanup.home());
    DeleteConfirmationSheet sheet;
    if (answer.kind == TrashConfirmation::Case::confirm) {
        sheet.title = answer.title;
        sheet.message = answer.message;
        // Decoding is for display only; the path comparisons use the URL's own text.
        sheet.items.push_back(
            {UnicodeText::decodedForDisplay(url.lastPathComponent()), UnicodeText::decodedForDisplay(url.path)});
        sheet.action = "Delete Permanently";
        sheet.intent = DeleteConfirmationSheet::Intent::destructive;
    } else {
        // The refusal is a sheet too, with the reason as its message and no items, whereas an
        // empty result means there is nothing to show.
        sheet.title = "This item can't be deleted";
        sheet.message = answer.reason;
        sheet.action = "OK";
        sheet.intent = DeleteConfirmationSheet::Intent::information;
    }
    return sheet;
}

std::optional<CleanupRequest> ExploreItemActions::confirmedRequest(const ExploreServices& services,
                                                                   const std::shared_ptr<NodeStore>& askedStore,
                                                                   NodeID nodeID, const FileURL& url) {
    if (!canDelete(services)) return std::nullopt;
    const ScanSession& session = services.session;
    const auto& store = session.store.get();
    // Compares the tree objects, not their contents: a rescan that puts a new tree in the session
    // voids the answer even if the item looks the same there. A null askedStore fails here too, as
    // canDelete() has ensured a tree.
    if (store != askedStore) return std::nullopt;
    if (!inRange(*store, nodeID) || nodeID == session.scanRootID.get()) return std::nullopt;
    if (store->url(nodeID).path != url.path) return std::nullopt;
    const std::optional<FileIdentity> identity = store->identity(nodeID);
    if (!identity) return std::nullopt;
    CleanupRequest request;
    request.url = url;
    request.expected = *identity;
    request.reason = deletionReason;
    // The size shown on disk: what the result notice and the cleanup log report as freed.
    request.bytes = store->aggregatedSize(nodeID, SizeMode::physical);
    return request;
}

bool ExploreItemActions::deleteConfirmed(const ExploreServices& services, const std::shared_ptr<NodeStore>& askedStore,
                                         NodeID nodeID, const FileURL& url) {
    // True means that the request was handed to the cleanup, not that the item is gone; the
    // outcome callback here does nothing with the result.
    auto request = confirmedRequest(services, askedStore, nodeID, url);
    if (!request) return false;
    services.cleanup.clean({std::move(*request)}, std::nullopt, [](const CleanupOutcome&) {});
    return true;
}

}  // namespace sorvel
