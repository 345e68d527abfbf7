// The relocation engine's journal storage, fixed names and the guards that the cleanup engine asks before it
// removes what a move left behind. Stateless: journals are values, the journal files are the only state.
#pragma once

#include "RelocationJournal.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::Relocation {

// The folder at the top of a drive that receives moved items.
inline constexpr std::string_view destinationFolderName = "Sorvel";
// Infix of a fallback destination name: name, infix, a new UUID, extension.
inline constexpr std::string_view destinationSuffix = "-Sorvel-";
// In the name the original keeps on the Mac after the switch: name, marker, upper-case id.
inline constexpr std::string_view backupMarker = ".Sorvel-backup-";
// In the name of the move-back staging folder.
inline constexpr std::string_view returnMarker = ".Sorvel-return-";
// In the name of the launcher staging folder: ".", name, marker, upper-case id.
inline constexpr std::string_view launcherMarker = ".Sorvel-link-";
// In the name of the file at the top of a copy on a drive without lasting inode numbers that binds the copy to its
// journal: marker, upper-case id.
inline constexpr std::string_view copyMarker = ".Sorvel-copy-";

// The name of that file for the move `journal`: left out of every walk of the copy, removed with it.
std::string copyMarkerName(const RelocationJournal& journal);
// The inventory of the move's copy on its drive as it is now: companions and the marker file left out.
RelocationInventory driveInventory(const RelocationJournal& journal);

// The application data folder plus "Relocations"; computed on each call, created by the first save.
FileURL journalsDirectory();

// The canonical stored text of a journal: compact, keys sorted in every object, "/" escaped. Every writer
// uses it, and two journals are the same record exactly when these bytes are equal.
std::string encoded(const RelocationJournal& journal);
// A journal from the stored text of any supported version, a version-1 journal migrated. Throws DecodingError,
// or ReviewFailure for a version this system does not know.
RelocationJournal decoded(std::string_view bytes);

// Writes the journal whole and atomically as "<UPPER-CASE ID>.json" (0600) in `directory`, creating the folder
// (0700) and its parents. Throws FileError or EncodingError; a previous file is then left as it was.
void save(const RelocationJournal& journal, const FileURL& directory);
// Every "*.json" journal in `directory` (in name order), newest `createdAt` first, those without one last.
// A missing folder gives none; one unreadable or undecodable file fails the whole load.
std::vector<RelocationJournal> load(const FileURL& directory);

// Some component of the path carries one of the engine's markers (with the review policy's backup markers,
// which include the former product name's), letter case ignored.
bool isSorvelMarker(const FileURL& url);

// The copy on the drive is still the recorded one: its volume, its folder and its top item by inode (and birth time
// where recorded), or on exFAT by the marker file the copy step wrote into it.
// Throws ReviewFailure (notConnectedText, "The copy on “<drive>” is missing or was replaced.").
void checkDriveCopy(const RelocationJournal& journal);
// The copy on the drive, walked now, is still what its verification recorded, file for file: by inode, size, times
// and change time where the drive keeps them, else by the SHA-256 its verification took (exFAT keeps no change time,
// so an edit that puts size and time back shows only in the bytes); a file no record proves is compared byte for
// byte with its counterpart under `other`. False without a verified inventory. Throws the walk's failures;
// `checkStop`, when given, is called between files and blocks and throws to stop.
bool copyUnchanged(const RelocationJournal& journal, const FileURL& other, const std::function<void()>& checkStop = {});
// "Connect “<drive>” first.": the refusal of a step that needs the journal's drive while it is not connected.
std::string notConnectedText(const RelocationJournal& journal);
// The original kept on the Mac may be removed now; throws ReviewFailure (or the failures of the drive check
// and of taking the inventory) otherwise. Checks only; changes nothing. For a move still on its drive this is the
// proof that nothing is lost: the kept original unchanged, and the copy on the drive walked at this moment and found,
// file for file, as verified (by inode, size, times and change time where the drive keeps them, else by content);
// a copy changed since throws RelocationNeedsCopyBack. `checkStop`, when given, is called between files and blocks
// and throws to stop.
void validateRetirement(const RelocationJournal& journal, const std::function<void()>& checkStop = {});
// The copy left on the drive may be removed now: walked at this moment, it is still what was verified (or, never
// verified, what the copy step's log in `directory` says it wrote). Throws ReviewFailure (or the drive check's).
void validateCopyRemoval(const RelocationJournal& journal, const FileURL& directory,
                         const std::function<void()>& checkStop = {});
// A copy never verified, walked as `tree` (its top open at `top`), holds only what the copy step's log in `directory`
// says it wrote; on a drive without lasting inode numbers each file proven by its bytes as well (RelocationCopyLog::
// holdsOnly), the item at the journal's source read where the log has no digest. `checkStop`, when given, is called
// between blocks and throws to stop.
bool writtenByThisMove(const RelocationJournal& journal, const RelocationInventory& tree, int top,
                       const FileURL& directory, const std::function<void()>& checkStop = {});
// The tree captured for that removal (relative path → identity, "" for the top) is still the recorded copy: every
// captured entry is, with the same identity, in a fresh walk of the copy that equals the recorded drive inventory
// (or the copy step's log in `directory`; the drive's own companion files and the marker file aside). Whatever the
// capture met that the copy never held is refused, so what the removal deletes is what was checked. Throws
// ReviewFailure.
void validateCopyCapture(const RelocationJournal& journal, const std::map<std::string, FileIdentity>& captured,
                         const FileURL& directory);

// The cleanup engine's record check of one request that removes a move's kept original or drive copy: the
// request's journal is present, `url` is its backup or destination with the recorded inode of `expected` (a copy on
// a drive without lasting inode numbers is known by its marker instead, at the guard), and
// exactly one stored journal in `directory` has its id, encodes to the same bytes and is in a phase that
// allows the removal. Returns that stored journal; throws ReviewFailure with the user's text, or the load's error.
RelocationJournal checkMoveRecord(const std::optional<RelocationJournal>& retirement, const FileURL& url,
                                  const FileIdentity& expected, const FileURL& directory);

}  // namespace sorvel::Relocation
