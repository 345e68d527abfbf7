#include "DescendantPlaces.h"

#include "CacheLocationPolicy.h"
#include "PolicyTables.h"
#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <array>
#include <vector>

namespace sorvel::DescendantPlaces {

namespace {

// A name no longer than this is lower-cased on the stack; a longer one is simply not plain.
constexpr size_t longestPlainName = 255;

// The first component of a shared-storage fragment: only a name equal to one can begin a fragment below a root.
bool beginsSharedStorage(std::string_view lowerName) {
    return std::any_of(sharedStorageFragments.begin(), sharedStorageFragments.end(), [&](std::string_view fragment) {
        const std::string_view first = fragment.substr(1, fragment.find('/', 1) - 1);
        return lowerName == first;
    });
}

// A fragment that begins at one of the root's "/" and runs on past its end: the names below would finish it.
bool endsInsideSharedStorage(std::string_view lowerRoot) {
    for (size_t at = lowerRoot.find('/'); at != std::string_view::npos; at = lowerRoot.find('/', at + 1)) {
        const std::string_view rest = lowerRoot.substr(at);
        for (std::string_view fragment : sharedStorageFragments)
            if (fragment.size() > rest.size() && fragment.starts_with(rest) && fragment[rest.size()] == '/')
                return true;
    }
    return false;
}

// Every path the policy compares entries with, as the rules give them; each is compared normalised.
std::vector<std::string> namedPlaces(const FilePolicy& policy) {
    std::vector<std::string> places;
    for (const PathMatcher* matcher : {&policy.backupPaths(), &policy.cachePaths(), &policy.excludedPaths()})
        places.insert(places.end(), matcher->paths().begin(), matcher->paths().end());
    places.insert(places.end(), policy.keeperPaths().begin(), policy.keeperPaths().end());
    places.insert(places.end(), policy.inspectionOnlyRoots.begin(), policy.inspectionOnlyRoots.end());
    for (const auto& root : policy.recognizedDeveloperRoots()) places.push_back(root.url.path);
    if (policy.applicationBundleRoot) places.push_back(policy.applicationBundleRoot->path);
    if (policy.systemJunkRoot) places.push_back(policy.systemJunkRoot->path);

    const HomeLocations& locations = policy.locations();
    const PersonalLocations& personal = locations.personal;
    places.push_back(personal.home.key());
    places.push_back(personal.home.key() + "/Library");
    for (const auto& folder : personal.folders) places.push_back(folder.path.key());
    for (const auto* roots : {&personal.data, &personal.platformData, &locations.containerCaches})
        for (const auto& root : *roots) places.push_back(root.key());
    for (const auto* profiles : {&personal.profiles, &personal.platformProfiles})
        for (const auto& profile : *profiles) places.push_back(profile.root.key());
    places.push_back(locations.trash.key());
    const auto& domains = locations.cacheDomains;
    places.push_back(domains.userCaches.path.key());
    places.push_back(domains.containers.path.key());
    for (const auto& root : domains.global) places.push_back(root.path.key());

    places.insert(places.end(), mountParents.begin(), mountParents.end());
    places.insert(places.end(), protectedRoots.begin(), protectedRoots.end());
    places.insert(places.end(), platformProtectedRoots.begin(), platformProtectedRoots.end());
    places.emplace_back(removableMediaRoot);
    return places;
}

// A browser profile's rules read the first one or two components below its root.
bool profileDecidedBy(const PersonalLocations::Profile& profile, const std::vector<std::string_view>& components) {
    if (components.size() <= profile.componentCount) return false;
    const bool inProfileFolder = PersonalLocations::isProfileFolderName(components[profile.componentCount]);
    if (!profile.opera && !inProfileFolder) return true;
    return profile.componentCount + (inProfileFolder ? 1 : 0) < components.size();
}

}  // namespace

bool isPlain(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > longestPlainName) return false;
    if (!UnicodeText::isASCII(name)) return false;
    std::array<char, longestPlainName> buffer;
    std::transform(name.begin(), name.end(), buffer.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    const std::string_view lower(buffer.data(), name.size());
    if (lower.find(".app") != std::string_view::npos || lower.find(backupMarkerCore) != std::string_view::npos ||
        lower.starts_with(volumeTrashPrefix) || lower.find('/') != std::string_view::npos)
        return false;
    if (lowercasedProtectedNames().contains(lower) || lowercasedManagedRuntimeNames().contains(lower) ||
        CacheLocationPolicy::savedDataNames().contains(lower) || beginsSharedStorage(lower))
        return false;
    const std::string_view extension = PathComponents::extension(lower);
    return extension.empty() ||
           (!inTable(photoLibraryExtensions, extension) && !inTable(virtualMachineExtensions, extension));
}

bool shareOnePlace(const FilePolicy& policy, const FileURL& root) {
    const std::string_view path = PathComponents::trimmed(root.path);
    // ASCII is its own normal form, and a standard path's entries are it, "/" and their names, nothing else.
    if (path.size() < 2 || path.front() != '/' || !UnicodeText::isASCII(path) ||
        PathComponents::standardized(path) != path)
        return false;
    const std::string lower = UnicodeText::lowercased(path);
    // Bundles are looked up on disk for every entry; paths through them keep their own check.
    if (lower.find(".app") != std::string::npos || endsInsideSharedStorage(lower)) return false;

    const std::string prefix = std::string(path) + "/";
    for (const std::string& place : namedPlaces(policy))
        if (NormalizedPath::normalize(place).starts_with(prefix)) return false;
    if (policy.systemJunkRoot && policy.systemJunkAccess &&
        FilePolicy::contains(PathComponents::trimmed(policy.systemJunkRoot->path), path))
        return false;

    const std::vector<std::string_view> components = PathComponents::of(path);
    const auto& containers = policy.locations().cacheDomains.containers;
    // A container's caches are recognised by the four components below the containers folder.
    if (containers.path.covers(path) && components.size() < PathComponents::of(containers.url.path).size() + 4)
        return false;
    const PersonalLocations& personal = policy.locations().personal;
    for (const auto* profiles : {&personal.profiles, &personal.platformProfiles})
        for (const auto& profile : *profiles)
            if (profile.root.covers(path) && !profileDecidedBy(profile, components)) return false;
    return true;
}

}  // namespace sorvel::DescendantPlaces
