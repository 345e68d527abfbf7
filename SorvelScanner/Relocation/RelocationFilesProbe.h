// The relocation engine's two public tree checks: take the inventory of an item, and tell whether two
// inventories describe the same tree.
#pragma once

#include "RelocationEntry.h"
#include "platform/FileURL.h"

namespace sorvel::RelocationFilesProbe {

// The inventory of the item at `url`, reached through its parent without following links, nothing left out.
// Throws the walk's failures and those of reaching the parent (IdentityError).
RelocationInventory inventory(const FileURL& url);

// Same paths (canonically equivalent texts match) with every entry unchanged by RelocationEntry::unchanged.
bool same(const RelocationInventory& a, const RelocationInventory& b);

}  // namespace sorvel::RelocationFilesProbe
