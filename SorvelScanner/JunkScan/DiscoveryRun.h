// One junk discovery's working state: the checks of the places it may examine and the targets table they fill.
#pragma once

#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Coverage/ScanCoverage.h"
#include "SorvelScanner/Junk/JunkCategory.h"
#include "SorvelScanner/Junk/JunkScanContext.h"
#include "SorvelScanner/Junk/JunkScanTarget.h"
#include "SorvelScanner/Policy/NormalizedPath.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <deque>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sorvel {

// Every path comparison here uses the normal form (NFC, case kept). Nothing leaves these operations but
// CancellationError: whatever cannot or may not be examined becomes one coverage entry, or nothing where a
// missing place needs no word. Runs on the calling thread, one location after another.
class JunkDiscoveryRun {
public:
    using Progress = std::function<void(const std::string&)>;

    // A listed entry's status read made on a worker while the listing was checked, to stand in for the same read
    // made later in turn: the identity it gave, or the errno of its failure. Not made: read it in turn.
    struct ReadAhead {
        bool made = false;
        bool mountInside = false;  // what the status showed: a mount of its own inside the listed folder
        int error = 0;
        std::optional<FileIdentity> identity;
    };

    JunkDiscoveryRun(const std::vector<std::string>& exclusions, std::set<std::string> knownBundleIDs,
                     const std::vector<InstalledApplication>& applications, std::set<JunkCategory> categories,
                     Progress progress, const JunkScanContext& context);
    // The path order below points into the table's own entries: a copy would point into the original's.
    JunkDiscoveryRun(const JunkDiscoveryRun&) = delete;
    JunkDiscoveryRun(JunkDiscoveryRun&&) = default;

    // Location checks and listings.
    bool isExcludedFromDiscovery(const FileURL& url);
    // The identity of a plain directory or regular file that may be examined, or nothing. `status`, when given,
    // receives the status the identity was made from when the read gave one.
    // `ahead`, when made, is that read.
    std::optional<FileIdentity> discoveryIdentity(const FileURL& url, bool reportMissing,
                                                  std::optional<StatxRecord>* status = nullptr,
                                                  const ReadAhead* ahead = nullptr);
    // The entries of a directory that may be examined, listed between two identity reads, in listing order.
    // `identities`, when given, receives each kept entry's identity as its check read it; `again`, when given,
    // each kept regular file's next status read, made after that check (possibly unmade).
    std::vector<FileURL> discoveryChildren(const FileURL& url, bool reportMissing,
                                           std::vector<FileIdentity>* identities = nullptr,
                                           std::vector<ReadAhead>* again = nullptr);

    // Owners and the targets table.
    // JunkDiscoveryOwners::logOwnerBundleIDs for this run's known bundle ids and applications, found through names
    // folded once.
    std::set<std::string> ownersByName(const std::string& name) const;
    // Records the target, or merges it into the one already recorded at its location. `checked`: the identity
    // check of its location made just before, which then stands for this one.
    void insertDiscoveredTarget(JunkScanTarget target, const FileIdentity* checked = nullptr);
    // The same, with the location's key already made.
    void insertDiscoveredTarget(std::string key, JunkScanTarget target, const FileIdentity* checked);

    const std::set<std::string>& knownBundleIDs() const { return knownBundleIDs_; }
    const std::vector<InstalledApplication>& applications() const { return applications_; }
    bool selected(JunkCategory category) const { return categories_.contains(category); }
    std::vector<ScanCoverage>& coverage() { return coverage_; }
    // The targets recorded so far, sorted by path.
    std::vector<JunkScanTarget> sortedTargets() const;
    // The same, moved out of the table, which is left empty.
    std::vector<JunkScanTarget> takeSortedTargets();
    std::vector<std::string> targetPaths() const;
    bool holdsTarget(const FileURL& url) const;
    // The same for a location's key.
    bool holdsTargetAt(const std::string& key) const { return targets_.contains(key); }
    const JunkScanContext& context() const { return context_; }

private:
    bool excluded(const FileURL& url) const;
    // The status reads of `listed` (and, with `again`, a second read of each regular file), made on the pool's
    // workers; none for a listing too short to pay for it, or one that reads through the gate's stand-ins.
    std::vector<std::pair<ReadAhead, ReadAhead>> readAhead(const std::vector<FileURL>& listed, bool again,
                                                           const std::optional<StatxRecord>& folderStatus) const;

    std::vector<NormalizedPath> exclusions_;
    std::set<std::string> knownBundleIDs_;
    const std::vector<InstalledApplication>& applications_;
    std::set<JunkCategory> categories_;
    Progress progress_;
    const JunkScanContext& context_;

    std::vector<ScanCoverage> coverage_;
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    struct KeyEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    };
    // The table's entries and keys live as long as the run and are let go together: they come from one arena.
    std::unique_ptr<std::pmr::monotonic_buffer_resource> arena_ =
        std::make_unique<std::pmr::monotonic_buffer_resource>();
    std::pmr::unordered_map<std::pmr::string, JunkScanTarget, KeyHash, KeyEqual> targets_{
        arena_.get()};  // by normalised path
    // Each recorded target with its path composed, made as it is recorded: its key where the key is the path as it
    // stands (ASCII, nothing trimmed), else a composed copy kept in `composedPaths_`. Entries of an unordered map
    // stay where they are.
    std::vector<std::pair<std::string_view, JunkScanTarget*>> pathOrder_;
    std::deque<std::string> composedPaths_;
    // Folded known bundle ids, application names and bundle stems, to the bundle ids they name.
    std::unordered_map<std::string, std::vector<std::string>> ownersByFoldedName_;
};

namespace JunkDiscoveryPaths {
// The normal form of a location's path, without a trailing "/".
std::string key(const FileURL& url);
// Whether `url` is one of `roots` or lies beneath one.
bool isWithinAny(const FileURL& url, const std::vector<FileURL>& roots);
}  // namespace JunkDiscoveryPaths

}  // namespace sorvel
