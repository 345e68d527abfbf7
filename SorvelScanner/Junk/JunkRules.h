// The fixed table of junk locations in a home folder, and the browser profile roots beside it.
#pragma once

#include "JunkRule.h"
#include "SorvelScanner/Policy/BrowserProfileRoot.h"
#include "platform/FileURL.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

namespace JunkRules {

// Built once on first use, from any thread; the same list afterwards.
const std::vector<JunkRule>& all();

// The first rule whose path equals `path` exactly (case, slashes and all), or nothing.
std::optional<JunkRule> exact(std::string_view path);

const std::array<BrowserProfileRoot, 11>& browserProfileRoots();

// The profile roots of the browser whose bundle identifier is exactly `identifier`, below `home`.
std::vector<FileURL> additionalStorageRoots(const FileURL& home, std::string_view identifier);
inline std::vector<FileURL> browserProfileRoots(const FileURL& home, std::string_view bundleID) {
    return additionalStorageRoots(home, bundleID);
}

// System report folders of the user's log folder.
const std::set<std::string, std::less<>>& reportFolderNames();

}  // namespace JunkRules

}  // namespace sorvel
