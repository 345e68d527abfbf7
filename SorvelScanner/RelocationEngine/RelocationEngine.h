// The relocation engine's operations: plan, copy and verify, switch in, status, rollback, recovery and move back
// of an app or folder moved to an external drive.
//
// Contract
//
// Every operation is synchronous and throwing, runs on the caller's background task, keeps no state but the
// journal files, and takes the journal by value and returns the final one. Each saves the journal (whole, through
// a synced temporary file and rename) before and after every change on disk, and re-reads the identities involved
// through folder descriptors without following links right before each change: renames never replace anything,
// removals need the recorded inode. `checkpoint`, when given, receives a fixed label after each recorded step; a
// RelocationSimulatedCrash thrown from it leaves everything exactly as a crash there would, and recovery
// (`recover`) finishes or undoes the move from the journal alone. The cancellation is the only object shared with
// another thread. Failures are ReviewFailure with the user's text, RelocationCancelled, RelocationNeedsCopyBack
// (rollback only), or the errors of the file system and the journal storage.
#pragma once

#include "RelocationDrive.h"
#include "RelocationProgress.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationJournal.h"
#include "SorvelScanner/Relocation/RelocationLauncherSource.h"
#include "SorvelScanner/Relocation/RelocationStatus.h"

#include <functional>
#include <optional>
#include <vector>

namespace sorvel::Relocation {

// A new journal in phase planned for moving `source` into `destinationFolder` (the drive's "Sorvel" folder, which
// need not exist yet). With the journal folder `journals`, an item inside or around another move in progress or in
// force is refused (the copy step refuses it again, the other moves locked out). Writes nothing.
RelocationJournal plan(const FileURL& source, const FileURL& destinationFolder, const FilePolicy& policy,
                       const RelocationCancellation* cancellation = nullptr,
                       const std::optional<std::string>& ownBundleID = std::nullopt,
                       const std::optional<FileURL>& journals = std::nullopt);
FileURL nearestExisting(const FileURL& url);
FileURL uniqueDestination(const FileURL& folder, const std::string& name);
// The size a move records for an item of that inventory: the bytes of its files, each path once.
std::int64_t fileBytes(const RelocationInventory& inventory);
// The size a move of the item at `url` would record, its tree walked as planning walks it, so that what a person is
// shown before a move is the figure the move reports. Throws the walk's failures.
std::int64_t measure(const FileURL& url);
// Whether `bytes` plus the safety margin stay below `available`: the one rule for every offer and every move.
bool hasRoom(std::int64_t available, std::int64_t bytes);
// Throws ReviewFailure unless the drive has room for `bytes`.
void checkFreeSpace(const RelocationDrive& drive, std::int64_t bytes);
// The larger of 64 MiB and a twentieth of `bytes`.
std::int64_t freeSpaceMargin(std::int64_t bytes);

// planned → copying → verified: the copy made, flushed and proved equal to the source.
RelocationJournal copy(RelocationJournal journal, const FileURL& directory,
                       const RelocationCancellation* cancellation = nullptr,
                       const RelocationProgressHandler& progress = {}, const RelocationCheckpoint& checkpoint = {});
void prepareDestinationFolder(RelocationJournal& journal);

// verified → backingUp → backedUp → linking → active: the original kept under its backup name, a link (folders)
// or launcher bundle (apps) at its place. `writerCheck` throws when something may still write to the item.
RelocationJournal activate(RelocationJournal journal, const FileURL& directory,
                           const std::optional<RelocationLauncherSource>& launcher,
                           const std::function<void()>& writerCheck = {}, const RelocationCheckpoint& checkpoint = {});
bool linkIsIntact(const RelocationJournal& journal);

// What the journal means to the user now; `drives` is read when absent and needed. Never throws.
RelocationStatus status(const RelocationJournal& journal,
                        const std::optional<std::vector<RelocationDrive>>& drives = {});

// Puts the original back (→ rolledBack); the drive copy of a move never switched in is removed.
RelocationJournal rollback(RelocationJournal journal, const FileURL& directory,
                           const RelocationCheckpoint& checkpoint = {});
// Finishes or undoes an interrupted retirement or move back; any other phase is rolled back.
RelocationJournal recover(RelocationJournal journal, const FileURL& directory,
                          const RelocationCheckpoint& checkpoint = {});
// Removes what the switch put at the original place, only when it is provably that.
void removeLink(const RelocationJournal& journal);

// active or retired → returning → returned: the drive copy as it is now, copied into a staging folder next to the
// original place, verified, and renamed into place.
RelocationJournal moveBack(RelocationJournal journal, const FileURL& directory,
                           const RelocationCancellation* cancellation = nullptr,
                           const RelocationProgressHandler& progress = {}, const RelocationCheckpoint& checkpoint = {});
void restorePermissions(const FileURL& staging, const RelocationInventory& recorded, const RelocationInventory& copied);

}  // namespace sorvel::Relocation
