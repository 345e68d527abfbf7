// The state of one cleanup run, shared by the coordinator's steps on the main thread.
#pragma once

#include "CleanupChecks.h"
#include "CleanupCoordinator.h"
#include "SorvelScanner/Relocation/RelocationItemLock.h"
#include "platform/HeapGrowth.h"

#include <algorithm>
#include <map>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace sorvel {

struct CleanupRun {
    // The heaps' free pages go back only after the run and its records are freed.
    HeapGrowth::Busy busy;
    // Inputs, settled by the clean entry.
    std::vector<CleanupRequest> requests;
    std::optional<FileURL> application;
    std::int64_t bytesTotal = 0;
    // Accepted path to the (request location, project root) pairs checked with it.
    std::map<std::string, std::vector<std::pair<FileURL, FileURL>>> nestedProjects;
    std::shared_ptr<CleanupWork> work;
    CleanupEngine::Completion completion;
    // Turned down by the entry before the run; they follow the run's own entries.
    std::vector<CleanupEntryOutcome> refused;
    // The run's own hold on the one-operation lock; only the finish ends it.
    std::optional<OperationLock::Token> token;

    // Checking.
    std::map<std::string, CleanupEntryOutcome> outcomes;
    std::vector<ObservedOwnerApp> ownerApps;
    ObservedOwnerApp::IdentifierCache identifiers;
    CleanupChecks::SnapshotSlots slots;
    // The failure of the last listing read for the checks' slots, met once by the check that asked for it.
    std::exception_ptr listingFailure;
    std::optional<FilePolicy> basePolicy;
    std::optional<std::string> applicationBundleID;
    // Request index, its policy; in request order, so a request's policy is found without a map of them all.
    std::vector<std::pair<std::size_t, FilePolicy>> prepared;

    // Revalidation.
    std::map<std::string, ReviewedItem> reviewedItems;
    std::int64_t checkedCount = 0;
    std::int64_t checkedBytes = 0;
    std::size_t nextChild = 0;
    std::size_t inFlight = 0;
    bool droppingResults = false;
    std::stop_source children;

    // Deleting.
    std::int64_t deletedBytes = 0;
    bool appRemovalUnconfirmed = false;
    // The item being removed: its move record and whether this run recorded its removal as begun.
    std::optional<RelocationJournal> journal;
    bool removalRecorded = false;
    // The request whose move the relocation engine's guard has just proved, about to be removed.
    std::optional<std::size_t> proved;
    // The request whose running owners and tools were just observed again and let it go on.
    std::optional<std::size_t> preflighted;
    // The last item's check refused on a listing taken afresh for it.
    bool refusedAfresh = false;
    // Held from that proof until the removal is recorded: no other Sorvel changes the move meanwhile.
    std::optional<RelocationItemLock> itemLock;

    bool finished = false;

    // The policy the request at `index` was checked with; none when the checks refused it.
    const FilePolicy* itemPolicy(std::size_t index) const {
        const auto found = std::lower_bound(prepared.begin(), prepared.end(), index,
                                            [](const auto& entry, std::size_t wanted) { return entry.first < wanted; });
        return found != prepared.end() && found->first == index ? &found->second : nullptr;
    }

    void record(const CleanupRequest& request, CleanupStatus status, std::string message, std::int64_t bytes = 0) {
        outcomes[request.url.path] = CleanupEntryOutcome{request.url, status, std::move(message), bytes};
    }
};

}  // namespace sorvel
