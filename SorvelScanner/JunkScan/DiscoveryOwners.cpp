#include "DiscoveryRun.h"

#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <type_traits>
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
    const auto [recorded, inserted] = targets_.try_emplace(std::move(key), std::move(target));
    if (inserted) return;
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

// The table's targets in path order, each path composed once, not at every comparison; an ASCII path is its own
// composed form and is compared where it lies.
template <class Table, class Body>
void inPathOrder(Table& targets, Body&& body) {
    using Target = std::conditional_t<std::is_const_v<Table>, const JunkScanTarget, JunkScanTarget>;
    std::deque<std::string> composed;
    std::vector<std::pair<std::string_view, Target*>> keyed;
    keyed.reserve(targets.size());
    for (auto& [key, target] : targets) {
        const std::string& path = target.url().path;
        keyed.emplace_back(UnicodeText::isASCII(path) ? std::string_view(path)
                                                      : std::string_view(composed.emplace_back(UnicodeText::nfc(path))),
                           &target);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second->url().path < b.second->url().path;
    });
    for (const auto& [path, target] : keyed) body(*target);
}

}  // namespace

std::vector<JunkScanTarget> JunkDiscoveryRun::sortedTargets() const {
    std::vector<JunkScanTarget> sorted;
    sorted.reserve(targets_.size());
    inPathOrder(targets_, [&](const JunkScanTarget& target) { sorted.push_back(target); });
    return sorted;
}

std::vector<JunkScanTarget> JunkDiscoveryRun::takeSortedTargets() {
    std::vector<JunkScanTarget> sorted;
    sorted.reserve(targets_.size());
    inPathOrder(targets_, [&](JunkScanTarget& target) { sorted.push_back(std::move(target)); });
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
