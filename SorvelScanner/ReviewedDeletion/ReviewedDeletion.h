// Removing exactly the entries of a reviewed manifest, through folder descriptors, children before their folder.
#pragma once

#include "CleanupWork.h"
#include "DeletionFailure.h"
#include "ReviewPlan.h"
#include "ReviewedItem.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "model/FileIdentity.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace sorvel::ReviewedDeletion {

// Where a removal stands when it calls its hook: tests hold it there to change the disk between two steps.
enum class Step {
    validated,  // the item passed its last check; nothing removed yet
    beforeEntry,  // about to look at the entry under `key`
    folderOpened,  // the folder under `key` is open; its contents come next
    beforeFolderRemoval  // the folder's contents are gone; the folder itself comes next
};
using StepHook = std::function<void(Step step, const std::string& key)>;

// The last check of a reviewed item before anything of it goes: every entry of the manifest (not the
// disk's listing) is read again relative to its open folder and must match what was reviewed.
void validate(const ReviewedItem& item, const FilePolicy& policy, bool verifyWritable, CleanupWork* work = nullptr,
              std::stop_token stop = {});

// Every folder of the manifest is writable and searchable by the real user.
void checkWritableFolders(const ReviewedItem& item);

// A present identity still stands for the reviewed one: equal, or a regular file some of whose other names
// were removed meanwhile (fewer links and a change time not older, every other field equal). Package stores
// and node_modules share files this way, so removing one reviewed item must not fail the next.
bool matches(const FileIdentity& present, const FileIdentity& reviewed);

// One removal's walk and its two flags; the privileged helper drives the same per-entry step.
class Removal {
public:
    Removal(const ReviewedItem& item, CleanupWork* work, StepHook hook = {}, std::stop_token stop = {});

    // Removes the entry `name` of the open folder `folder` that the manifest lists under `key`, a folder's
    // reviewed contents first; stops with the first difference.
    void removeEntry(int folder, const std::string& name, const std::string& key);

    bool removedAny() const { return removedAny_; }
    bool permissionDenied() const { return permissionDenied_; }

private:
    const ReviewedItem& item_;
    CleanupWork* work_;
    StepHook hook_;
    std::stop_token stop_;
    uint64_t rootDevice_ = 0;
    std::optional<uint64_t> rootMountID_;
    bool removedAny_ = false;
    bool permissionDenied_ = false;
};

// Validates the item once more (writability verified) between two calls of `authorization`, then removes
// every entry of its manifest. Errors before the first removal step pass unchanged; everything after is a
// DeletionFailure saying whether anything was removed.
void remove(const ReviewedItem& item, const FilePolicy& policy, CleanupWork* work = nullptr,
            const std::function<void()>& authorization = {}, const StepHook& hook = {}, std::stop_token stop = {});

}  // namespace sorvel::ReviewedDeletion
