#include "DescendantShortcut.h"

#include "CacheLocationPolicy.h"
#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"
#include "PolicyTables.h"
#include "ReviewFailure.h"

#include <algorithm>

namespace sorvel {

namespace {

using UnicodeText::lowercased;

}  // namespace

DescendantShortcut::DescendantShortcut(FilePolicy policy, bool generatedOutput, bool appResources)
    : policy_(std::move(policy)),
      generatedOutput_(generatedOutput),
      appResources_(appResources),
      prohibitedFlags_(sorvel::prohibitedFlags) {}

std::optional<DescendantShortcut> DescendantShortcut::make(const FilePolicy& policy, const FileURL& root) {
    const std::string rootPath(PathComponents::trimmed(root.path));
    const std::string rootKey = NormalizedPath::normalize(rootPath);

    bool qualifies = false;
    bool generatedOutput = false;
    const auto cacheRoot = CacheLocationPolicy::cacheRoot(root, policy.locations().cacheDomains);
    if (cacheRoot && std::any_of(policy.cleanupCacheRoots().begin(), policy.cleanupCacheRoots().end(),
                                 [&](const std::string& offered) { return NormalizedPath(offered).covers(rootKey); })) {
        qualifies = true;
    } else if (auto developer = policy.developerRoot(root)) {
        generatedOutput = developer->allowsLinks;
        qualifies = generatedOutput;
    }
    const auto& bundle = policy.applicationBundleRoot;
    const bool appResources = bundle && lowercased(PathComponents::extension(bundle->lastPathComponent())) == "app" &&
                              FilePolicy::contains(PathComponents::trimmed(bundle->path), rootPath);
    if (!qualifies && !appResources) return std::nullopt;

    std::vector<std::string> sensitive(policy.exclusions());
    for (auto& inspected : policy.inspectionRoots(root)) sensitive.push_back(std::move(inspected));
    sensitive.insert(sensitive.end(), policy.authorizedBackups().begin(), policy.authorizedBackups().end());
    for (const auto& [path, identity] : policy.keepers()) sensitive.push_back(path);
    const FileURL& home = policy.home();
    for (auto name : personalFolders) sensitive.push_back(home.appending(name, true).path);
    for (auto name : personalDataRoots) sensitive.push_back(home.appending(name, true).path);
    for (auto name : platformPersonalDataRoots) sensitive.push_back(home.appending(name, true).path);
    for (auto name : PersonalLocations::profileRootPaths()) sensitive.push_back(home.appending(name, true).path);
    sensitive.push_back(home.appending(homeTrashPath, true).path);
    for (auto place : shortcutForbiddenPlaces) sensitive.emplace_back(place);
    for (auto place : platformShortcutForbiddenPlaces) sensitive.emplace_back(place);
    sensitive.emplace_back(PathComponents::trimmed(home.path));

    const NormalizedPath normalizedRoot(rootPath);
    for (const auto& place : sensitive)
        if (normalizedRoot.covers(NormalizedPath::normalize(place))) return std::nullopt;

    return DescendantShortcut(policy, generatedOutput, appResources);
}

bool DescendantShortcut::needsFullValidation(std::string_view name) const {
    const std::string lower = lowercased(name);
    const std::string_view extension = PathComponents::extension(lower);
    auto hasMarker = [&] {
        return std::any_of(relocationBackupMarkers.begin(), relocationBackupMarkers.end(),
                           [&](std::string_view marker) { return lower.find(marker) != std::string::npos; });
    };
    if (generatedOutput_) return inTable(photoLibraryExtensions, extension) || hasMarker();
    if (CacheLocationPolicy::savedDataNames().contains(lower)) return true;
    if (extension == "app") return true;
    if (inTable(photoLibraryExtensions, extension)) return true;
    if (inTable(virtualMachineExtensions, extension)) return true;
    if (hasMarker()) return true;
    return lowercasedProtectedNames().contains(lower) || lower.starts_with(volumeTrashPrefix);
}

void DescendantShortcut::check(std::string_view name, const FileIdentity& identity,
                               const std::function<FileURL()>& url) const {
    if (needsFullValidation(name)) {
        policy_.validate(url(), identity);
        return;
    }
    checkIdentity(identity);
}

void DescendantShortcut::checkIdentity(const FileIdentity& identity) const {
    const auto& access = policy_.protectedBundleAccess;
    const bool owned = identity.owner == policy_.user ||
                       (appResources_ && access && (identity.owner == 0 || identity.owner == access->user));
    const bool typeAllowed = identity.isDirectory() || identity.isRegular() ||
                             (identity.isSymbolicLink() && (generatedOutput_ || appResources_));
    if (owned && typeAllowed && (identity.flags & prohibitedFlags_) == 0) return;
    throw ReviewFailure("Ownership, file type, or filesystem flags prevent a reviewed action.");
}

namespace DescendantShortcutProbe {
bool applies(const FileURL& root, const FilePolicy& policy) { return policy.descendantShortcut(root).has_value(); }
}  // namespace DescendantShortcutProbe

}  // namespace sorvel
