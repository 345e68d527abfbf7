// Capturing a reviewed manifest from the disk or a scan tree, and checking it against the present state.
#pragma once

#include "CleanupWork.h"
#include "ReviewedItem.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "model/FileIdentity.h"
#include "model/NodeID.h"
#include "platform/FileURL.h"
#include "platform/Statx.h"

#include <cstdint>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel {

class NodeStore;

namespace ReviewPlan {

// Group id to whether the walk's user belongs to it, filled as a walk goes.
using GroupMembership = std::map<uint32_t, bool>;

// Reads the item, requires it to be `expected`, walks it into a manifest under `policy` and binds it to its
// volume. With `verifyWritable` every folder of the item must be writable and searchable by the real user.
// `afterFirstRead` runs between that first read and the walk's own read of the item (tests change it there).
ReviewedItem capture(const FileURL& url, const FileIdentity& expected, const std::string& reason,
                     const FilePolicy& policy, bool verifyWritable, CleanupWork* work = nullptr,
                     std::stop_token stop = {}, const std::function<void()>& afterFirstRead = {});

// The manifest of `url`: every entry read relative to its open folder, never through a link, each accepted
// by the policy (or its shortcut) and lying on the item's own mount.
ReviewInventory inventory(const FileURL& url, const FilePolicy& policy, bool verifyWritable,
                          CleanupWork* work = nullptr, std::stop_token stop = {});

// Adds `node` and its subtree of a finished scan tree under `path` ("" for the subtree's root).
void storeInventory(NodeID node, std::string path, const NodeStore& store, ReviewInventory& into,
                    std::stop_token stop = {});

// The identity of the volume holding `url`. Throws ReviewFailure "Volume identity is unavailable." when
// there is none, IdentityError when the path cannot be reached.
std::string volumeID(const FileURL& url);

// The quick check before an item with a manifest is deleted: volume, keepers, root entry, policy,
// exclusions and inspection-only places, and with `verifyWritable` the parent folder. Does not walk the manifest.
// Writability is asked only of what the user's own account deletes: the administrator helper checks what it removes
// itself, and a root-only parent is what it expects.
void revalidate(const ReviewedItem& item, const FilePolicy& policy, bool verifyWritable);
// The full check: volume, keepers, a fresh capture equal to the manifest, and with `verifyWritable` the parent folder.
void validate(const ReviewedItem& item, const FilePolicy& policy, bool verifyWritable, CleanupWork* work = nullptr,
              std::stop_token stop = {});

// Drops items that lie at or beneath another item of the list; shortest paths first.
std::vector<ReviewedItem> collapsed(const std::vector<ReviewedItem>& items);
// Drops items that contain a keeper (the keepers' identities are not read).
std::vector<ReviewedItem> excludingKeeperConflicts(const std::vector<ReviewedItem>& items,
                                                   const FilePolicy::Keepers& keepers);

// Whether `user` may create and remove entries in the open directory `descriptor` whose status is `status`.
bool isWritableDirectory(const StatxRecord& status, int descriptor, GroupMembership& groupMembership, uint32_t user);

}  // namespace ReviewPlan

}  // namespace sorvel
