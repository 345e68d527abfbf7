// The no-follow, one-device walk that inventories a tree for the relocation engine, and the order in which
// the engine processes an inventory's paths.
#pragma once

#include "RelocationEntry.h"
#include "platform/Statx.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::RelocationFiles {

// The device every entry of one walk must be on; set by the first entry.
struct DeviceGuard {
    std::uint64_t device = 0;
    bool unset = true;
};

// Called for every entry with (relative path, name, its status) before it is recorded; throws to stop the walk.
using Visitor = std::function<void(const std::string& path, const std::string& name, const StatxRecord& status)>;

// Names never inventoried: ".DS_Store".
const std::set<std::string, std::less<>>& ignoredNames();

// Records `name` inside the open folder `parent` under the relative path `path` ("" for the top) into `into`,
// and everything below it, never following a link or leaving the guard's device. `checkCancellation`, when
// given, is called before every entry and throws to stop. `skipAppleDouble` leaves out names beginning "._".
// Throws on the first failure (ReviewFailure with the user's text, IdentityError, or what the callbacks
// throw); `into` then holds a partial inventory the caller discards.
void walk(int parent, const std::string& name, const std::string& path, const std::function<void()>& checkCancellation,
          DeviceGuard& device, const Visitor& visit, RelocationInventory& into, bool skipAppleDouble);

// a before b: piece by piece at "/", each piece in the order of its NFC scalars, fewer pieces first when all
// common pieces agree. Every folder precedes what it holds, and "A/B" precedes "A b".
bool pathPrecedes(std::string_view a, std::string_view b);
// The inventory's paths but the top's, in that order.
std::vector<std::string> orderedPaths(const RelocationInventory& inventory);

}  // namespace sorvel::RelocationFiles
