// The walk of a broad folder of a junk discovery (caches, logs): down to the places recorded elsewhere, each thing
// beside them a target of its own, recorded in the discovery's table.
#pragma once

#include "DiscoveryRun.h"
#include "SorvelScanner/Junk/JunkCategory.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace sorvel {

class KnownLocationWalk {
public:
    struct Evidence {
        std::string cache;
        std::string log;
    };

    // The run must outlive the walk.
    KnownLocationWalk(JunkDiscoveryRun& run, Evidence evidence);

    JunkDiscoveryRun& run() { return run_; }
    void setKnownLocations(const std::vector<std::string>& paths);
    void setSkipPaths(const std::vector<std::string>& paths);
    // `checked`: the identity check of `url` made just before by the caller (a listing's, or a re-read), which then
    // stands for the walk's own check of the same location.
    void discoverAroundKnownLocations(const FileURL& url, JunkCategory category, const std::set<std::string>& owners,
                                      const std::optional<std::string>& guidance, bool cacheDomain, int depth,
                                      const FileIdentity* checked = nullptr);
    // The same, with the location's key already made.
    void discoverAroundKnownLocations(std::string key, const FileURL& url, JunkCategory category,
                                      const std::set<std::string>& owners, const std::optional<std::string>& guidance,
                                      bool cacheDomain, int depth, const FileIdentity* checked);

private:
    bool hasBoundary(const FileURL& url, const std::string& key) const;
    std::optional<JunkCategory> promotedCategory(const std::set<std::string>& owners) const;

    JunkDiscoveryRun& run_;
    Evidence evidence_;
    std::multimap<std::string, std::string> knownLocations_;  // normalised path to the path as written
    std::unordered_set<std::string> skipPaths_;  // normalised
    // Each owner's first browser, editor or developer rule: its place in the table and its category.
    std::unordered_map<std::string, std::pair<size_t, JunkCategory>> ruleCategoryByOwner_;
};

}  // namespace sorvel
