// What the engine's operations share: recording a step, naming the engine's own items, and telling whether a
// copy on a drive is gone.
#pragma once

#include "RelocationProgress.h"
#include "SorvelScanner/Relocation/RelocationJournal.h"

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace sorvel::RelocationSteps {

// Saves the journal (durably) and passes the checkpoint `label`.
void record(const RelocationJournal& journal, const FileURL& directory, const RelocationCheckpoint& checkpoint,
            std::string_view label);
// Reports progress when someone listens.
void report(const RelocationProgressHandler& progress, RelocationProgress::Stage stage, std::int64_t done,
            std::int64_t total, const std::string& name);
// Passes the checkpoint `label` without saving.
void reach(const RelocationCheckpoint& checkpoint, std::string_view label);
// The user's text of an error: what() of any exception.
std::string describe(const std::exception& error);

// "<name><marker><ID>" (with a leading "." when `hidden`) in the folder of `source`.
FileURL stagingURL(const FileURL& source, std::string_view marker, const Uuid& id, bool hidden);
// Something is at `url` (no link followed at the end). Throws ReviewFailure when it cannot be told.
bool exists(const FileURL& url);
// The same where a failure must not throw: what cannot be told counts as present.
bool mayExist(const FileURL& url) noexcept;
// The drive is connected (its folder holding the copy is on the recorded volume) and nothing is at the destination:
// only then is the copy known to be gone.
bool driveCopyGone(const RelocationJournal& journal);
// Removes `url` through its parent only while its top has `inode`; nothing there is success.
void removeRecorded(const FileURL& url, std::uint64_t inode);
// Removes the move's copy from the drive when it is provably this move's; nothing there is success. On every format
// the tree must hold nothing foreign: equal to the verified copy when the journal has one (file for file as
// Relocation::copyUnchanged proves it, by its bytes on exFAT), else what the copy step's
// log in the journal folder `directory` says it wrote. Where the drive keeps inode numbers the recorded top-folder
// inode (and birth time, when recorded) must match too; exFAT numbers them afresh at every mount, so there the marker
// file is what names the copy (the callers check it with Relocation::checkDriveCopy). Anything else is kept: then the
// answer is false. `begin`, when given, runs once everything is proved, right before the first entry goes: it records
// the removal as begun (RelocationJournal::removing), and what it throws stops the removal. The marker file goes
// last. Throws the removal's failures.
bool removeDriveCopy(const RelocationJournal& journal, const FileURL& directory,
                     const std::function<void()>& begin = {});
// The same for the copy this process has just made, still open as `made`: the same object on the same mount,
// whatever the drive's inode numbers are worth, holding nothing foreign. Throws ReviewFailure telling why a copy
// stays.
void removeMadeCopy(const RelocationJournal& journal, int made, const FileURL& directory,
                    const std::function<void()>& begin = {});
// Finishes the removal `journal.removing` records as begun, of the kept original or the drive copy: what remains there
// must be part of what the move recorded (the original's inventory; the verified copy's, its files by their bytes
// where the drive keeps no lasting inode numbers; or the copy step's log), each entry still the recorded one, and only
// that goes, the marker file last. Nothing there is success. Throws ReviewFailure saying what is left and where when
// something there is not the move's, and the drive's text when the copy's drive is not connected.
void finishRemoval(const RelocationJournal& journal, const FileURL& directory);
// A folder this move named but whose inode was never recorded (a stop right after it was made) holds nothing of the
// user's when it is empty, or holds only the engine's own file `ownFile`: only then is it removed.
void removeIfEmpty(const FileURL& url, const std::string& ownFile = {});
// Renames `from` to `to` through `from`'s parent, never replacing anything.
void renameRecorded(const FileURL& from, const FileURL& to);
// The source's inventory taken as planning takes it, every entry checked on the way.
RelocationInventory checkedSourceInventory(const RelocationJournal& journal,
                                           const RelocationCancellation* cancellation);
// The process may keep as many descriptors open as it is allowed to: deep trees need one per level.
void prepareProcess();

// Saves the journal after a step that put the item back in its place: a save that fails is told with where the item
// is, as the record on disk no longer says so. Then passes the checkpoint `label`.
void recordPutBack(const RelocationJournal& journal, const FileURL& directory, const RelocationCheckpoint& checkpoint,
                   std::string_view label);

}  // namespace sorvel::RelocationSteps
