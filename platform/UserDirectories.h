// Where the current user's home is, as the rest of the system should see it.
#pragma once

#include "FileURL.h"

namespace sorvel {

// The home every path comparison uses: the real path of $HOME (no symbolic link anywhere in it), or of the
// password database's entry for the real uid when $HOME is unset or not absolute. Resolved once and kept;
// resolved again only when $HOME itself changes (tests point it at their fixtures). A home that cannot be
// resolved (it is not there) stays as written.
FileURL homeDirectory();

}  // namespace sorvel
