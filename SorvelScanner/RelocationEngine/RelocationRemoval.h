// The engine's only ways to delete and rename: a tree is removed only while its top still has the recorded inode,
// through folder descriptors, never following a link nor crossing into another mount; a rename never replaces.
#pragma once

#include "SorvelScanner/Relocation/RelocationEntry.h"
#include "platform/FileURL.h"
#include "platform/Statx.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sorvel::RelocationFiles {

// Removes `name` in the open folder `parent` with everything below it when its inode is `inode`; nothing there
// (ENOENT) is success. Throws ReviewFailure when it was replaced, a mount point lies inside it or an entry cannot be
// removed, IdentityError when a folder cannot be opened, and the status error of any other failure to look at it.
void removeIfSame(int parent, const std::string& name, std::uint64_t inode, const FileURL& url);
// Removes `name` (whose status is `status`) and everything below it, deepest first.
void removeTree(int parent, const std::string& name, const StatxRecord& status);

// Removes `name` in `parent` and what `checked` records below it (keyed as a walk keys them, "" for the top), each
// only while its own descriptor shows the entry recorded (device, inode, kind, size, modification time); folders go
// last and by rmdir alone, so an entry that appeared since the check keeps its folder. An entry already gone is
// fine. The entry named `last` directly inside the top (a copy's marker file, which names it) goes after every other.
// Returns false when it met something changed or new: it then stops, and the rest stays. Throws ReviewFailure when an
// entry cannot be removed.
bool removeChecked(int parent, const std::string& name, const RelocationInventory& checked, std::uint64_t device,
                   std::string_view last = {});

// Moves `name` in `parent` to `to`, failing instead of replacing anything there (renameat2 RENAME_NOREPLACE).
// Throws ReviewFailure, or IdentityError when `to`'s folder cannot be reached without following a link.
void renameExclusively(int parent, const std::string& name, const FileURL& to);

// The status of `url` without following links; nothing only when nothing is there (ENOENT, or ENOTDIR for
// a folder on the way that is a file). Throws ReviewFailure for any other failure to look.
std::optional<StatxRecord> statusIfPresent(const FileURL& url);

}  // namespace sorvel::RelocationFiles
