// Where the current user's home is, as the rest of the system should see it.
#pragma once

#include "FileURL.h"

namespace sorvel {

// $HOME when set and absolute, else the password database's entry for the real uid.
FileURL homeDirectory();
// The password database's home of the real user, whatever $HOME says; "/" when there is no entry.
FileURL accountHomeDirectory();

}  // namespace sorvel
