// Copies a file, link or folder tree without following any symbolic link, keeping modes, times and
// extended attributes.
#pragma once

#include "FileURL.h"

#include <string_view>

namespace sorvel::FileCopy {

// Copies the entry `sourceName` of the open folder `sourceFolder` to the entry `destinationName` of
// `destinationFolder`: regular files by content, symbolic links as links (never followed, also at the
// top), folders with everything inside them; other kinds of entries (devices, sockets, pipes) are refused.
// The copy is built under a hidden random name and moved into place only once complete, never replacing
// anything there, so the destination is either absent or whole. Throws FileError (EEXIST when the
// destination exists); a failed copy is removed.
void copyItem(int sourceFolder, std::string_view sourceName, int destinationFolder, std::string_view destinationName);

// The same between two paths; the folders above the two entries are opened as they are.
void copyItem(const FileURL& from, const FileURL& to);

}  // namespace sorvel::FileCopy
