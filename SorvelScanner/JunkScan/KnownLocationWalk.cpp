/*
 * Splits a broad folder into junk targets without swallowing places recorded elsewhere. A location
 * with a known location beneath it is listed and its entries are walked in turn; otherwise it
 * becomes one whole target in the run's table. Skipped, excluded and already recorded locations
 * are left alone. The setters normalise their paths so that they can be compared with a location's
 * key, and both sets must be in place before the walk starts.
 */
#include "KnownLocationWalk.h"

#include "DiscoveryOwners.h"
#include "SorvelScanner/Junk/JunkRules.h"
#include "platform/PathComponents.h"

namespace sorvel {

namespace {

constexpr int walkDepthLimit = 15;
constexpr const char* boundaryDepthText = "Known-location boundary exceeds the discovery depth limit.";

}  // namespace

KnownLocationWalk::KnownLocationWalk(JunkDiscoveryRun& run, Evidence evidence)
    : run_(run), evidence_(std::move(evidence)) {
    const auto& rules = JunkRules::all();
    for (size_t i = 0; i < rules.size(); ++i) {
        const JunkRule& rule = rules[i];
        const bool promotes = rule.category == JunkCategory::browser || rule.category == JunkCategory::editor ||
                              rule.category == JunkCategory::developer;
        // try_emplace keeps the first rule met for an owner, and the loop follows the table, so
        // the stored index is that owner's lowest. promotedCategory compares these indexes across
        // owners.
        if (promotes && rule.bundleID) ruleCategoryByOwner_.try_emplace(*rule.bundleID, i, rule.category);
    }
}

void KnownLocationWalk::setKnownLocations(const std::vector<std::string>& paths) {
    knownLocations_.clear();
    for (const std::string& path : paths)
        knownLocations_.emplace(NormalizedPath::normalize(PathComponents::trimmed(path)), path);
}

void KnownLocationWalk::setSkipPaths(const std::vector<std::string>& paths) {
    skipPaths_.clear();
    for (const std::string& path : paths) skipPaths_.insert(NormalizedPath::normalize(path));
}

// A known location at or beneath the location, other than one written exactly as the location itself.
bool KnownLocationWalk::hasBoundary(const FileURL& url, const std::string& key) const {
    const std::string_view written = PathComponents::trimmed(url.path);
    if (key == "/") {
        // Every path lies beneath the root, even the root itself when read as a prefix.
        const auto below = knownLocations_.lower_bound(key);
        return below != knownLocations_.end() && below->first.starts_with(key);
    }
    // The paths that start with the key lie together: the key itself, then its siblings and the places beneath it,
    // in byte order. One pass over them, with no prefix to build.
    for (auto it = knownLocations_.lower_bound(key); it != knownLocations_.end() && it->first.starts_with(key); ++it) {
        // With the key /c/W, the paths /c/W-x and /c/W.y sort before /c/W/z, because '-' and '.'
        // come before '/'. A sibling is therefore passed over and does not end the search. An
        // equal path counts only if it was written differently, so a known location itself can
        // still become a target.
        if (it->first.size() == key.size()) {
            if (it->second != written) return true;
        } else if (it->first[key.size()] == '/') {
            return true;
        }
    }
    return false;
}

std::optional<JunkCategory> KnownLocationWalk::promotedCategory(const std::set<std::string>& owners) const {
    // The first rule in table order among all the owners' rules decides.
    std::optional<std::pair<size_t, JunkCategory>> first;
    for (const std::string& owner : owners) {
        const auto found = ruleCategoryByOwner_.find(owner);
        if (found != ruleCategoryByOwner_.end() && (!first || found->second.first < first->first))
            first = found->second;
    }
    if (!first) return std::nullopt;
    return first->second;
}

void KnownLocationWalk::discoverAroundKnownLocations(const FileURL& url, JunkCategory category,
                                                     const std::set<std::string>& owners,
                                                     const std::optional<std::string>& guidance, bool cacheDomain,
                                                     int depth, const FileIdentity* checked) {
    discoverAroundKnownLocations(JunkDiscoveryPaths::key(url), url, category, owners, guidance, cacheDomain, depth,
                                 checked);
}

void KnownLocationWalk::discoverAroundKnownLocations(std::string key, const FileURL& url, JunkCategory category,
                                                     const std::set<std::string>& owners,
                                                     const std::optional<std::string>& guidance, bool cacheDomain,
                                                     int depth, const FileIdentity* checked) {
    run_.context().checkCancellation();
    // A target recorded earlier, by a rule for instance, stays as it is: the walk neither opens it
    // nor merges into it.
    if (skipPaths_.contains(key) || run_.holdsTargetAt(key)) return;
    if (run_.isExcludedFromDiscovery(url)) return;

    if (hasBoundary(url, key)) {
        // Only a folder that would have to be opened is held to the limit. From depth 0, folders
        // down to depth 15 are listed; one at 16 gets a partial entry, since taking it whole would
        // swallow the known location beneath.
        if (depth > walkDepthLimit) {
            run_.coverage().emplace_back(url, CoverageState::partial, boundaryDepthText);
            return;
        }
        for (const FileURL& entry : run_.discoveryChildren(url, false))
            discoverAroundKnownLocations(entry, category, owners, guidance, cacheDomain, depth + 1);
        return;
    }

    const std::string name = url.lastPathComponent();
    std::set<std::string> leafOwners = owners;
    const std::set<std::string> byName = run_.ownersByName(name);
    leafOwners.insert(byName.begin(), byName.end());
    JunkCategory leafCategory = category;
    // Only the general applications category gives way to an owner's browser, editor or developer
    // rule; a log walked as user stays user.
    if (category == JunkCategory::applications)
        leafCategory = promotedCategory(leafOwners).value_or(JunkCategory::applications);
    // The text needs the owners, so it is made before they are moved into the target.
    std::string owner = JunkDiscoveryOwners::ownerDescription(leafOwners, name, run_.applications());
    run_.insertDiscoveredTarget(std::move(key),
                                JunkScanTarget(url, leafCategory, std::move(owner), std::move(leafOwners), {},
                                               cacheDomain ? evidence_.cache : evidence_.log, guidance, cacheDomain),
                                checked);
}

}  // namespace sorvel
