// Moves never nest: an item inside or around another move in progress or in force (its item or link, its kept
// original, its copy, its staging folders), or holding what the engine keeps for a move, is refused before anything
// is written.
#pragma once

#include "SorvelScanner/Relocation/RelocationFormat.h"
#include "SorvelScanner/Relocation/RelocationJournal.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvel::RelocationNesting {

// Whether `journal` still holds a place: a move not yet at rest, or one whose link, kept original or copy remains.
bool inForce(const RelocationJournal& journal);

// Throws ReviewFailure with the user's text when the item `name` at `source` on the volume `volume`, whose tree
// planning walked as `inventory`, lies inside or around a place of a move of `journals` in force (the move `self`
// left out), by path in the one normal form, or by the inode of that move's item, link or kept original where paths
// were renamed since (inside the tree, or among the folders above the item); or when the tree holds a name with one
// of the engine's markers, or a link to another move's copy.
void refuse(const std::string& name, const FileURL& source, const std::string& volume,
            const RelocationInventory& inventory, const std::vector<RelocationJournal>& journals,
            const std::optional<Uuid>& self = std::nullopt);

// Throws ReviewFailure with the user's text when the copy `copy`, to be made in `folder` on the drive `volume` of
// `format`, would lie inside or at a place a move of `journals` in force holds (the move `self` left out): by path,
// as given and with links resolved, and, on a drive that keeps inode numbers, by the inodes of the folders above it.
void refuseDestination(const FileURL& folder, const FileURL& copy, const std::string& volume, RelocationFormat format,
                       const std::vector<RelocationJournal>& journals, const std::optional<Uuid>& self = std::nullopt);

}  // namespace sorvel::RelocationNesting
