// The deletion-safety policy of one home and one cleanup: what may never go, what is only shown, what was offered.
#pragma once

#include "SorvelScanner/Policy/DeveloperRecognition.h"
#include "SorvelScanner/Policy/HomeLocations.h"
#include "SorvelScanner/Policy/NormalizedPath.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/Policy/PersonalLocations.h"
#include "SorvelScanner/Policy/PolicyTables.h"
#include "SorvelScanner/Policy/ProtectedBundleAccess.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <unistd.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class DescendantShortcut;

// Whether an item under the system library is Mac-wide junk at all; a policy without one classifies nothing.
using SystemJunkClassifier = std::function<bool(const FileURL& item, const FileURL& library)>;

class FilePolicy {
public:
    using NormalizedPath = sorvel::NormalizedPath;
    using PathMatcher = sorvel::PathMatcher;
    using PersonalLocations = sorvel::PersonalLocations;
    using DescendantShortcut = sorvel::DescendantShortcut;
    // Duplicate keepers: each keeper file's path with the identity it must still have.
    using Keepers = std::map<std::string, FileIdentity>;

    static constexpr const auto& personalFolders = sorvel::personalFolders;
    static constexpr const auto& personalDataRoots = sorvel::personalDataRoots;
    static constexpr const auto& photoLibraryExtensions = sorvel::photoLibraryExtensions;
    static constexpr const auto& protectedRoots = sorvel::protectedRoots;
    static constexpr const auto& protectedNames = sorvel::protectedNames;
    static constexpr const auto& sharedStorageFragments = sorvel::sharedStorageFragments;
    static constexpr const auto& managedRuntimeNames = sorvel::managedRuntimeNames;
    static constexpr const auto& virtualMachineExtensions = sorvel::virtualMachineExtensions;
    static constexpr const auto& relocationBackupMarkers = sorvel::relocationBackupMarkers;

    // `user` is the account the removal acts for: the caller's, also when the helper runs as root.
    FilePolicy(std::vector<std::string> exclusions, Keepers keepers, FileURL home, uint32_t user = ::getuid());

    // Source fields: each setter stores the value, then rebuilds what derives from it.
    const std::vector<std::string>& exclusions() const { return exclusions_; }
    void setExclusions(std::vector<std::string> exclusions);
    const Keepers& keepers() const { return keepers_; }
    void setKeepers(Keepers keepers);
    const std::set<std::string>& authorizedBackups() const { return authorizedBackups_; }
    void setAuthorizedBackups(std::set<std::string> backups);
    const std::vector<std::string>& cleanupCacheRoots() const { return cleanupCacheRoots_; }
    void setCleanupCacheRoots(std::vector<std::string> roots);
    const std::vector<std::string>& developerRoots() const { return developerRoots_; }
    void setDeveloperRoots(std::vector<std::string> roots);
    const FileURL& home() const { return home_; }
    void setHome(FileURL home);
    // The developer catalogue's answer for offered developer roots; setting it resolves them again.
    void setDeveloperRecognizer(DeveloperRecognizer recognizer);

    // Derived fields.
    const PathMatcher& excludedPaths() const { return excludedPaths_; }
    const std::vector<std::string>& keeperPaths() const { return keeperPaths_; }
    const PathMatcher& backupPaths() const { return backupPaths_; }
    const PathMatcher& cachePaths() const { return cachePaths_; }
    const std::vector<RecognizedDeveloperRoot>& recognizedDeveloperRoots() const { return recognizedDeveloperRoots_; }
    const HomeLocations& locations() const { return locations_; }

    // Plain fields.
    std::vector<std::string> inspectionOnlyRoots;
    bool allowSafariCacheHardLinks = false;
    std::optional<FileURL> applicationBundleRoot;
    std::optional<ProtectedBundleAccess> protectedBundleAccess;
    std::optional<FileURL> systemJunkRoot;
    std::optional<ProtectedBundleAccess> systemJunkAccess;
    FileURL systemLibrary{"/Library", true};
    uint32_t user;
    SystemJunkClassifier systemJunkClassifier;

    // The normalised path of every keeper, in the map's order.
    static std::vector<std::string> keeperPaths(const Keepers& keepers);
    void resolveDeveloperRoots();

    // The check of the application bundle an uninstall removes; nothing without one. Throws ReviewFailure,
    // ProtectedApplicationFailure, or the identity, read and parse errors unchanged.
    void validateApplicationBundle() const;

    // Returns when `url` (whose no-follow identity is `identity`) may be removed; throws ReviewFailure with
    // the text the user reads otherwise. Reads only the Info.plist of enclosing application bundles.
    void validate(const FileURL& url, const FileIdentity& identity) const;

    // What `validate` learns from the path alone; entries that share it differ only by their identities.
    struct Place {
        bool backup = false;  // an authorised relocation backup: only its own identity rule applies
        std::optional<std::string> refusal;  // the first rule about the path that refuses it
        bool insideApplication = false;
        bool insideSystemJunk = false;
        bool systemJunkRoot = false;  // the system junk root itself
        bool inCleanupCache = false;
        bool developerLinks = false;
        bool inSafariContainerCache = false;
        bool holdsKeeper = false;  // a keeper lies at or beneath the path: refused after the identity rules
    };
    Place place(const FileURL& url) const;
    // `validate` for an entry of `place` with `identity`.
    void validate(const Place& place, const FileIdentity& identity) const;

    // Cheap pre-test: non-ASCII haystacks always pass; otherwise a plain byte search.
    static bool mayContain(std::string_view haystack, std::string_view needle);
    std::optional<RecognizedDeveloperRoot> developerRoot(const FileURL& url) const;
    std::vector<std::string> inspectionRoots(const FileURL& url) const;
    bool isInSafariContainerCache(const FileURL& url) const;
    bool isProtectedComponent(std::string_view name, size_t position, bool exemptContainers) const;

    // The per-entry shortcut for the entries below `root`, or nothing.
    std::optional<DescendantShortcut> descendantShortcut(const FileURL& root) const;

    // The candidate `path` equals `root` or lies beneath it, both normalised (the container comes first).
    static bool contains(std::string_view root, std::string_view path);
    // Why `url` must not be offered for removal from `home`'s point of view, or nothing. Callers asking for
    // many URLs build one PersonalLocations and ask it instead.
    static std::optional<std::string> personalProtectionReason(const FileURL& url, const FileURL& home);
    static std::vector<NormalizedPath> containerCacheRoots(const FileURL& home);
    static bool isSupportedContainerCache(const FileURL& url, const FileURL& home);

private:
    bool isProtectedLowerComponent(std::string_view lower, size_t position, bool exemptContainers) const;

    std::vector<std::string> exclusions_;
    Keepers keepers_;
    std::set<std::string> authorizedBackups_;
    std::vector<std::string> cleanupCacheRoots_;
    std::vector<std::string> developerRoots_;
    FileURL home_;
    DeveloperRecognizer developerRecognizer_;

    PathMatcher excludedPaths_;
    std::vector<std::string> keeperPaths_;
    PathMatcher backupPaths_;
    PathMatcher cachePaths_;
    std::vector<RecognizedDeveloperRoot> recognizedDeveloperRoots_;
    HomeLocations locations_;
};

}  // namespace sorvel
