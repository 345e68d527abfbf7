/*
 * Turns one node of a scanned tree into the label and value rows of an info panel, in the order
 * they are pushed. The overload that takes a StoreIdentity first checks that the current tree is
 * the one the panel was opened for, then passes the raw pointer on. The other overload checks the
 * id, reads the store and formats each value through ExploreText. Both answer nullopt, not an
 * empty value, when there is no node to describe.
 */
#include "SorvelApp/Explore/Logic/GetInfoFacts.h"

#include "SorvelApp/Explore/Logic/ExploreText.h"

namespace sorvel {

std::optional<GetInfoFacts> GetInfoFacts::make(const NodeStore* store, NodeID nodeID,
                                               const std::function<std::string(std::int32_t)>& kindLabel) {
    // Must precede the store reads: accepted ids run from 0 to count() - 1, so with 10 nodes id 10
    // is refused.
    if (!store || nodeID < 0 || nodeID >= store->count()) return std::nullopt;
    GetInfoFacts facts;
    facts.url = store->url(nodeID);
    const FileFlags flags = store->flags(nodeID);
    facts.isDirectory = flags.contains(FileFlags::directory);
    facts.name = ExploreText::displayName(facts.url);
    // Calling an empty std::function throws, so without a labeller the kind is an empty string;
    // its row is pushed all the same.
    facts.kind = kindLabel ? kindLabel(store->kind(nodeID)) : std::string();

    auto& rows = facts.rows;
    rows.push_back({"Where", ExploreText::displayPath(facts.url)});
    rows.push_back({"Kind", facts.kind});
    rows.push_back({"File size", ExploreText::bytes(store->size(nodeID, SizeMode::logical))});
    rows.push_back({"Size on disk", ExploreText::bytes(store->size(nodeID, SizeMode::physical))});
    if (facts.isDirectory) {
        rows.push_back({"Total file size", ExploreText::bytes(store->aggregatedSize(nodeID, SizeMode::logical))});
        rows.push_back({"Total size on disk", ExploreText::bytes(store->aggregatedSize(nodeID, SizeMode::physical))});
        rows.push_back({"Items", ExploreText::count(store->fileCount(nodeID))});
    }
    if (const auto identity = store->identity(nodeID))
        rows.push_back({"Last changed", ExploreText::abbreviatedDateTime(ExploreText::modificationDate(*identity))});
    // The three flags are tested independently, so one node can get several rows labelled "Note".
    if (flags.contains(FileFlags::symlink)) rows.push_back({"Note", "Symbolic link (not followed)"});
    if (flags.contains(FileFlags::package)) rows.push_back({"Note", "Package / bundle"});
    if (flags.contains(FileFlags::unreadable)) rows.push_back({"Note", "Could not be fully read"});
    return facts;
}

std::optional<GetInfoFacts> GetInfoFacts::make(const StoreIdentity& openedFor,
                                               const std::shared_ptr<const NodeStore>& current, NodeID nodeID,
                                               const std::function<std::string(std::int32_t)>& kindLabel) {
    if (!current || !openedFor.refersTo(current)) return std::nullopt;
    return make(current.get(), nodeID, kindLabel);
}

}  // namespace sorvel
