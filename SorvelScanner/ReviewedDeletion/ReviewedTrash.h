// Moving a reviewed item to the Trash as a whole, after the same revalidation a deletion gets.
#pragma once

#include "ReviewedItem.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/FileURL.h"

#include <functional>

namespace sorvel::ReviewedTrash {

// Takes the item's URL, answers its URL in the Trash; may throw.
using Mover = std::function<FileURL(const FileURL& url)>;

// The default mover: the freedesktop trash of the item's volume.
FileURL nativeTrash(const FileURL& url);

// Revalidates the item, re-reads its root without following links, then calls the mover.
FileURL move(const ReviewedItem& item, const FilePolicy& policy, const Mover& trash = nativeTrash);

}  // namespace sorvel::ReviewedTrash
