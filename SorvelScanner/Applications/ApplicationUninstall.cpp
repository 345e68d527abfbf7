/*
 * Lists the paths that belong to one app and, when the component equals one of them exactly,
 * returns a copy of the policy without that inspection-only root.
 */
#include "ApplicationUninstall.h"

#include "SorvelScanner/Junk/JunkRules.h"

#include <algorithm>

namespace sorvel::ApplicationUninstall {

FilePolicy policy(const FilePolicy& base, const FileURL& component, const std::string& bundleID) {
    // The identifier becomes a path component below, so one that could lead elsewhere is turned
    // away: ".." under Caches would name Library itself.
    if (bundleID.empty() || bundleID == "." || bundleID == ".." || bundleID.find_first_of("/\\") != std::string::npos)
        return base;
    const FileURL library = base.home().appending("Library", true);
    std::vector<std::string> own = {
        library.appending("Application Support").appending(bundleID).path,
        library.appending("Caches").appending(bundleID).path,
        library.appending("Logs").appending(bundleID).path,
        library.appending("Logs").appending(bundleID + ".log").path,
        library.appending("Preferences").appending(bundleID + ".plist").path,
    };
    for (const auto& rule : JunkRules::all())
        if (rule.bundleID == bundleID && rule.uninstallAssociationAllowed && !rule.guidance)
            own.push_back(base.home().appending(rule.path).path);
    if (std::find(own.begin(), own.end(), component.path) == own.end()) return base;
    FilePolicy derived = base;
    // Only entries equal to this path go; an inspection-only root above or below it stays in
    // force.
    std::erase(derived.inspectionOnlyRoots, component.path);
    return derived;
}

}  // namespace sorvel::ApplicationUninstall
