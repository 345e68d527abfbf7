// The no-follow, one-device walk that inventories a tree for the relocation engine, and the order in which
// the engine processes an inventory's paths.
#pragma once

#include "RelocationEntry.h"
#include "platform/Statx.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::RelocationFiles {

// The mount every entry of one walk must be on, by device and mount id; set by the first entry. A bind mount of
// the same file system has the device but not the mount id, and its top is a mount root: both are refused.
struct DeviceGuard {
    std::uint64_t device = 0;
    std::optional<std::uint64_t> mountID;
    bool unset = true;
};

// The longest link target recorded; a longer one is refused (a buffer of one byte more comes back full).
inline constexpr std::size_t linkTargetLimit = PATH_MAX;

// Called for every entry with (relative path, name, its status) before it is recorded; throws to stop the walk.
using Visitor = std::function<void(const std::string& path, const std::string& name, const StatxRecord& status)>;

// Names never inventoried as plain files: ".DS_Store". A folder or link so named is walked.
const std::set<std::string, std::less<>>& ignoredNames();

// Which plain files a walk takes for the system's own rather than part of the tree.
enum class Companions {
    // An item on this computer: its ".DS_Store" files never move.
    source,
    // A copy on a drive that keeps names as given: the copy never holds any such file, so every name is walked.
    none,
    // A copy on exFAT or FAT, where a Mac keeps attributes in "._<name>" beside <name> and Finder's settings in
    // ".DS_Store": only files that begin with those formats' own headers.
    exfat,
};

// The entry a walk records for an object of status `status` (its link target aside): kind, size (0 for folders),
// permissions, inode, modification time, and for files the change time.
RelocationEntry entryOf(const StatxRecord& status);

// Records `name` inside the open folder `parent` under the relative path `path` ("" for the top) into `into`,
// and everything below it, never following a link or leaving the guard's device. `checkCancellation`, when
// given, is called before every entry and throws to stop. `companions` says which plain files are left out, and
// `marker`, when given, names the move's own marker file directly inside the top folder, left out too; those left
// out go to `leftOut` when given (a removal must account for them too). A file's change time is recorded.
// Names and link targets are kept as their bytes; a name or target that is not UTF-8 text, or a target longer
// than `linkTargetLimit`, is refused, as is any mount point at or below the top.
// Throws on the first failure (ReviewFailure with the user's text, IdentityError, or what the callbacks
// throw); `into` then holds a partial inventory the caller discards.
void walk(int parent, const std::string& name, const std::string& path, const std::function<void()>& checkCancellation,
          DeviceGuard& device, const Visitor& visit, RelocationInventory& into, Companions companions,
          RelocationInventory* leftOut = nullptr, std::string_view marker = {});

// a before b: piece by piece at "/", each piece in the order of its NFC scalars, fewer pieces first when all
// common pieces agree. Every folder precedes what it holds, and "A/B" precedes "A b".
bool pathPrecedes(std::string_view a, std::string_view b);
// The inventory's paths but the top's, in that order.
std::vector<std::string> orderedPaths(const RelocationInventory& inventory);

// Raises this process's soft limit of open descriptors to its hard limit, leaving room for work beside the
// walks (which keep a bounded number each). Safe to call again.
void raiseDescriptorLimit();

}  // namespace sorvel::RelocationFiles
