// Moving one item into its volume's trash in the freedesktop layout (files/ plus info/*.trashinfo).
#pragma once

#include "platform/FileURL.h"

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::FreedesktopTrash {

// Given the item's open parent folder and its name there, throws unless that entry is still the item to move.
using PlacementCheck = std::function<void(int parent, const std::string& name)>;

// The home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
FileURL homeTrash();

// Moves the item at `url` (never following a link on the way) into the home trash when it lies on the
// same mount, else into its volume's top-directory trash ($topdir/.Trash/$uid when an administrator made
// a sticky .Trash there, else $topdir/.Trash-$uid). The .trashinfo record is written first, under a name
// no other item holds (a name too long for its record is cut short; the record keeps the original path),
// then `check` runs and the item is renamed into place relative to the same parent descriptor; a failed
// check or rename takes the record back, and an entry found in the trash that is not the item is moved back.
// Answers the item's place in the trash, or nothing when the move happened but could not be confirmed.
// Throws IdentityError when the item cannot be reached, FileError when the trash cannot take it, and what
// `check` throws.
std::optional<FileURL> trashItem(const FileURL& url, const PlacementCheck& check = {});

// "Path=" value: bytes other than unreserved characters and "/" percent-encoded.
std::string encodedPath(std::string_view path);
// The whole .trashinfo record.
std::string trashInfo(std::string_view path, time_t deletionDate);

}  // namespace sorvel::FreedesktopTrash
