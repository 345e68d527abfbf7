// Whole-file writes that a reader or a crash sees either completely or not at all, and folder creation.
#pragma once

#include "FileURL.h"

#include <sys/types.h>

#include <string_view>

namespace sorvel {

// Replaces the file at `url` with `bytes`: written to an unnamed (O_TMPFILE) or randomly named file in the
// same folder, synced, renamed over the target, then the folder synced. Only a regular file or nothing may
// stand at the target, also at the moment of the rename: a link, folder, device or pipe there is left as it
// is. `mode` is the new file's permission (0600 for files holding the user's paths), less the umask. Throws
// FileError (with the system's reason) and leaves the previous file as it was; only when the folder cannot be
// synced after the rename does it throw with the new file already in place, not known to be on the disk.
void writeFileAtomically(const FileURL& url, std::string_view bytes, mode_t mode);

// Throws FileError when something other than a regular file stands at `url` (EISDIR for a folder, EEXIST for
// anything else, a link included); nothing there passes.
void requireReplaceable(const FileURL& url);

// Creates the folder and any missing parents, each with `mode` less the umask; an existing folder is no
// failure. Throws FileError when a component cannot be made or exists as something else.
void createDirectories(const FileURL& url, mode_t mode = 0777);

}  // namespace sorvel
