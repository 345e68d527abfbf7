// Where the current user's home is, as the rest of the system should see it.
#pragma once

#include "FileURL.h"

#include <optional>
#include <string>

namespace sorvel {

// The home every path comparison uses: the real path of $HOME (no symbolic link anywhere in it), or of the
// password database's entry for the real uid when $HOME is unset or not absolute. Resolved once and kept;
// resolved again only when $HOME itself changes (tests point it at their fixtures).
FileURL homeDirectory();

// The resolution itself, for `environmentHome` as $HOME would give it. A home that cannot be resolved (it
// does not exist) stays as written.
FileURL resolvedHomeDirectory(const std::optional<std::string>& environmentHome);

}  // namespace sorvel
