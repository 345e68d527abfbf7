#include "DiscoveryRun.h"

#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>
#include <utility>

namespace sorvel {

namespace {

// Names and identifiers compare ignoring letter case, as the owners' own spellings vary.
std::string folded(std::string_view text) { return UnicodeText::lowercased(text); }

std::string joined(const std::set<std::string>& values) {
    std::string text;
    for (const std::string& value : values) {
        if (!text.empty()) text += ", ";
        text += value;
    }
    return text;
}

}  // namespace

std::string JunkDiscoveryRun::bundleFileStem(const FileURL& bundle) {
    std::string name = bundle.lastPathComponent();
    const std::string extension = bundle.pathExtension();
    if (!extension.empty()) name.resize(name.size() - extension.size() - 1);
    return name;
}

std::set<std::string> JunkDiscoveryRun::logOwnerBundleIDs(const std::string& name,
                                                          const std::set<std::string>& installed,
                                                          const std::vector<InstalledApplication>& applications) {
    std::string stem = folded(name);
    if (stem.ends_with(".log")) stem.resize(stem.size() - 4);
    std::set<std::string> owners;
    for (const std::string& id : installed)
        if (folded(id) == stem) owners.insert(id);
    for (const InstalledApplication& application : applications) {
        if (!application.bundleID) continue;
        if (folded(application.name) == stem || folded(bundleFileStem(application.url)) == stem)
            owners.insert(*application.bundleID);
    }
    return owners;
}

std::set<std::string> JunkDiscoveryRun::ownersByName(const std::string& name) const {
    if (ownersByFoldedName_.empty()) return {};  // nothing to fold the name for
    std::string stem = folded(name);
    if (stem.ends_with(".log")) stem.resize(stem.size() - 4);
    const auto found = ownersByFoldedName_.find(stem);
    if (found == ownersByFoldedName_.end()) return {};
    return {found->second.begin(), found->second.end()};
}

std::string JunkDiscoveryRun::ownerDescription(const std::set<std::string>& bundleIDs, const std::string& fallback,
                                               const std::vector<InstalledApplication>& applications) {
    std::set<std::string> names;  // byte order of UTF-8 is code point order
    for (const InstalledApplication& application : applications)
        if (application.bundleID && bundleIDs.contains(*application.bundleID)) names.insert(application.name);
    if (!names.empty()) return joined(names);
    if (bundleIDs.empty()) return fallback + " \u2014 owner unidentified";
    return joined(bundleIDs);
}

void JunkDiscoveryRun::insertDiscoveredTarget(JunkScanTarget target, const FileIdentity* checked) {
    std::string key = JunkDiscoveryPaths::key(target.url());
    insertDiscoveredTarget(std::move(key), std::move(target), checked);
}

void JunkDiscoveryRun::insertDiscoveredTarget(std::string key, JunkScanTarget target, const FileIdentity* checked) {
    if (!categories_.contains(target.category())) return;
    if (!checked && !discoveryIdentity(target.url(), false)) return;
    target.developerLocation = false;
    target.atomic = false;
    // One look-up: a target met before is left where it is, and this one is not moved from.
    const auto [recorded, inserted] = targets_.try_emplace(std::pmr::string(key, arena_.get()), std::move(target));
    if (inserted) {
        const std::string& path = recorded->second.url().path;
        const std::string_view stored = recorded->first;
        pathOrder_.emplace_back(UnicodeText::isASCII(path) && stored.size() == path.size()
                                    ? stored
                                    : std::string_view(composedPaths_.emplace_back(UnicodeText::nfc(path))),
                                &recorded->second);
        return;
    }
    const JunkScanTarget& first = recorded->second;
    std::set<std::string> owners = first.ownerBundleIDs();
    owners.insert(target.ownerBundleIDs().begin(), target.ownerBundleIDs().end());
    std::set<std::string> processes = first.processes();
    processes.insert(target.processes().begin(), target.processes().end());
    std::string ownerText =
        first.owner() == target.owner() ? first.owner() : ownerDescription(owners, first.owner(), applications_);
    JunkScanTarget merged(first.url(), first.category(), std::move(ownerText), std::move(owners), std::move(processes),
                          first.evidence(), first.guidance() ? first.guidance() : target.guidance(),
                          first.cacheDomain() || target.cacheDomain());
    recorded->second = std::move(merged);
}

namespace {

using PathOrder = std::vector<std::pair<std::string_view, JunkScanTarget*>>;

// Paths compared in their composed form, and by their bytes where that is the same.
bool inPathOrder(const PathOrder::value_type& a, const PathOrder::value_type& b) {
    return a.first != b.first ? a.first < b.first : a.second->url().path < b.second->url().path;
}

// The paths lie apart in memory and share a long start: each is first compared by its eight bytes past that start,
// held beside it, and only paths equal there are compared whole.
void sortInPathOrder(PathOrder& order) {
    if (order.size() < 2) return;
    const std::string_view first = order.front().first;
    size_t shared = first.size();
    for (const auto& [path, target] : order) {
        size_t same = 0;
        const size_t most = std::min(shared, path.size());
        while (same < most && path[same] == first[same]) ++same;
        shared = same;
    }
    struct Keyed {
        std::uint64_t next = 0;  // big-endian, a byte past the end as zero: numbers order as the bytes do
        PathOrder::value_type entry;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(order.size());
    for (const auto& entry : order) {
        std::uint64_t next = 0;
        for (size_t at = shared; at < shared + 8; ++at)
            next = (next << 8) | (at < entry.first.size() ? static_cast<unsigned char>(entry.first[at]) : 0u);
        keyed.push_back({next, entry});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.next != b.next ? a.next < b.next : inPathOrder(a.entry, b.entry);
    });
    for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].entry;
}

}  // namespace

std::vector<JunkScanTarget> JunkDiscoveryRun::sortedTargets() const {
    PathOrder order = pathOrder_;
    sortInPathOrder(order);
    std::vector<JunkScanTarget> sorted;
    sorted.reserve(order.size());
    for (const auto& [path, target] : order) sorted.push_back(*target);
    return sorted;
}

std::vector<JunkScanTarget> JunkDiscoveryRun::takeSortedTargets() {
    sortInPathOrder(pathOrder_);
    std::vector<JunkScanTarget> sorted;
    sorted.reserve(pathOrder_.size());
    for (const auto& [path, target] : pathOrder_) sorted.push_back(std::move(*target));
    pathOrder_.clear();
    composedPaths_.clear();
    targets_.clear();
    return sorted;
}

std::vector<std::string> JunkDiscoveryRun::targetPaths() const {
    std::vector<std::string> paths;
    for (const auto& [key, target] : targets_) paths.push_back(target.url().path);
    return paths;
}

bool JunkDiscoveryRun::holdsTarget(const FileURL& url) const { return targets_.contains(JunkDiscoveryPaths::key(url)); }

}  // namespace sorvel
