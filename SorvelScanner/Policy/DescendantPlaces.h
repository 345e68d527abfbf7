// Entries below one folder that lie in places the policy answers alike, so that their paths need reading once.
#pragma once

#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/FileURL.h"

#include <string_view>

namespace sorvel::DescendantPlaces {

// A name no rule of the policy looks at: not one the rules name, no extension they name, ASCII only.
bool isPlain(std::string_view name);

// Every entry strictly beneath `root` reached through plain names only gets the same `FilePolicy::place`: no
// place the policy names lies strictly inside the root, and the root's own path decides every rule that counts
// components below a place. False when that cannot be shown; the entries then need their own places.
bool shareOnePlace(const FilePolicy& policy, const FileURL& root);

}  // namespace sorvel::DescendantPlaces
