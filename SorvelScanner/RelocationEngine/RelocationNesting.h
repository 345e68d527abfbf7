// Moves never nest: an item inside or around another move in progress or in force (its item or link, its kept
// original, its copy, its staging folders), or holding what the engine keeps for a move, is refused before anything
// is written.
#pragma once

#include "SorvelScanner/Relocation/RelocationJournal.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvel::RelocationNesting {

// Whether `journal` still holds a place: a move not yet at rest, or one whose link, kept original or copy remains.
bool inForce(const RelocationJournal& journal);

// Throws ReviewFailure with the user's text when the item `name` at `source` on the volume `volume`, whose tree
// planning walked as `inventory`, lies inside or around a place of a move of `journals` in force (the move `self`
// left out), by path in the one normal form, or by the inode of that move's link or kept original where paths were
// renamed since; or when the tree holds a name with one of the engine's markers, or a link to another move's copy.
void refuse(const std::string& name, const FileURL& source, const std::string& volume,
            const RelocationInventory& inventory, const std::vector<RelocationJournal>& journals,
            const std::optional<Uuid>& self = std::nullopt);

}  // namespace sorvel::RelocationNesting
