// Copying an inventoried tree for a move and a move back: exactly the inventory's entries, folders first and
// their details last, each file's data (holes kept where both sides allow), owner, mode, times and extended
// attributes through descriptors, hard links inside the tree kept as links. Nothing is followed or replaced.
#pragma once

#include "RelocationProgress.h"
#include "SorvelScanner/Relocation/RelocationCopyLog.h"
#include "SorvelScanner/Relocation/RelocationEntry.h"
#include "SorvelScanner/Relocation/RelocationFormat.h"
#include "platform/FileURL.h"

namespace sorvel::RelocationFiles {

// Deltas of at least this much while one file is copied, and a last one when it is done.
inline constexpr std::int64_t progressStep = std::int64_t{4} << 20;

// Whether the copy takes the source's modes, or leaves what it makes private to its owner (folders 0700, files
// 0600) for the caller to set once the copy is proved: a source that keeps no modes has none worth handing over.
enum class Modes { copied, keptPrivate };

// Copies `inventory` from `source` into `destination`, an existing empty folder. `destinationFormat` exFAT
// ignores what that format cannot keep (owner, mode) and refuses hard links; an extended attribute that cannot be set
// (the system's own labels aside) fails the copy on every format. On a file system served by a program (FUSE), which
// no syncfs reaches, every file and folder is flushed through its own descriptor. `log`, when given, hears of every
// entry before it is made and again, with its status, once the copy is done with it; on exFAT a file's status then
// carries the SHA-256 of the bytes written. A source entry is opened without blocking and read only once proven a
// regular file. Throws ReviewFailure on the first
// failure (what was made stays for the caller to remove), RelocationCancelled, or the log's FileError.
void copyTree(const RelocationInventory& inventory, const FileURL& source, const FileURL& destination,
              RelocationFormat destinationFormat, const RelocationCancellation* cancellation,
              const RelocationByteProgress& progress, Modes modes = Modes::copied, RelocationCopyLog* log = nullptr);

// Writes everything cached for the file system holding `url` to the disk (syncfs, and the folder's own fsync where
// a program serves the file system: syncfs never reaches it). Throws ReviewFailure.
void flush(const FileURL& url);

}  // namespace sorvel::RelocationFiles
