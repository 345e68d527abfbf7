// Every identifier the user's running apps answer to: what the leftover finders count as still in use.
#pragma once

#include <set>
#include <string>

namespace sorvel::RunningOwners {

std::set<std::string> identifiers();

}  // namespace sorvel::RunningOwners
