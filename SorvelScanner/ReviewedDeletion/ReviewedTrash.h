// Moving a reviewed item to the Trash as a whole, after the same revalidation a deletion gets.
#pragma once

#include "FreedesktopTrash.h"
#include "ReviewedDeletion.h"
#include "ReviewedItem.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/FileURL.h"

#include <functional>

namespace sorvel::ReviewedTrash {

// Given the item's open parent folder and its name there, throws unless that entry is still exactly the
// reviewed item. A mover calls it right before its rename, relative to the same descriptor.
using PlacementCheck = FreedesktopTrash::PlacementCheck;

// Takes the item's URL and the check, answers its URL in the Trash; may throw.
using Mover = std::function<FileURL(const FileURL& url, const PlacementCheck& check)>;

// The default mover: the freedesktop trash of the item's volume.
FileURL nativeTrash(const FileURL& url, const PlacementCheck& check = {});

// Revalidates the item, re-reads its root without following links, then calls the mover with a check that the
// entry it renames is the reviewed root, its reviewed folders unchanged and no file system mounted on its
// reviewed entries. The hook is called with `validated` between the checks before the mover and the mover.
FileURL move(const ReviewedItem& item, const FilePolicy& policy, const Mover& trash = nativeTrash,
             const ReviewedDeletion::StepHook& hook = {});

}  // namespace sorvel::ReviewedTrash
