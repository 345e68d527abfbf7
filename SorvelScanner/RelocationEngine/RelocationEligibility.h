// Which items may leave this computer's disk: the chosen item itself, every entry inside it, and the names a
// drive of the chosen format can hold.
#pragma once

#include "RelocationCandidate.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Relocation/RelocationEntry.h"
#include "SorvelScanner/Relocation/RelocationFormat.h"
#include "platform/Statx.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace sorvel::RelocationEligibility {

inline constexpr std::string_view selfUpdatingWarning =
    "Updates itself. After an update, a new copy may appear on your Mac.";
inline constexpr std::string_view helpersWarning =
    "Has background helpers. You may need to turn them on again in System Settings \u203A General \u203A Login Items.";

const std::set<std::string, std::less<>>& toolOwnedNames();

// Never throws: every failure to read becomes a reason or a default.
RelocationCandidate inspect(const FileURL& url, const FilePolicy& policy,
                            const std::optional<std::string>& ownBundleID);
// Something exists at `url` + `relativePath`, links included.
bool bundleHas(std::string_view relativePath, const FileURL& url);

// Throws ReviewFailure naming the entry when it may not move (owner, contents not on disk, locked, and inside
// folders: tool storage, packages and nested apps).
void checkEntry(const std::string& path, const std::string& name, const StatxRecord& status, std::uint32_t owner,
                bool app);
// A name exFAT cannot store, as the refusal text; nothing when every name fits.
std::optional<std::string> exfatNameProblem(const RelocationInventory& inventory);
// Two names in one folder that are one name once normalised (NFC), or on exFAT one name to the drive (its up-case
// table): the refusal text, or nothing. Here NFC and NFD spellings are two files; most drives and Macs would merge
// them.
std::optional<std::string> collidingNames(const RelocationInventory& inventory, RelocationFormat format);

}  // namespace sorvel::RelocationEligibility
