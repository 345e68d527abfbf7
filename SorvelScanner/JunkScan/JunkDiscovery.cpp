/*
 * Turns a home folder into the list of junk locations to measure, by running a fixed series of
 * passes over one shared run that checks places, holds the targets table and gathers coverage. The
 * container and group passes come first, because they collect the cache roots that the rule pass
 * reads and the folders a later pass lists. Rule, browser and Electron targets are then recorded
 * at exact paths, and those paths are given to the walk before it goes through caches and logs.
 * The sorted table and the coverage are moved out together at the end.
 */
#include "JunkDiscovery.h"

#include "DiscoveryOwners.h"
#include "DiscoveryRun.h"
#include "KnownLocationWalk.h"
#include "LogDiscovery.h"
#include "SorvelScanner/Applications/SystemJunk.h"
#include "SorvelScanner/DeveloperCatalog/DeveloperCatalog.h"
#include "SorvelScanner/Junk/JunkRules.h"
#include "model/ParentFolderCache.h"
#include "platform/PathComponents.h"

#include <array>
#include <optional>
#include <string_view>

namespace sorvel::JunkDiscovery {

namespace {

// The trailing space is needed: ruleTargets() appends the rule's effect text directly after it.
constexpr const char* ruleEvidencePrefix = "Documented default location. ";
constexpr const char* browserEvidence =
    "Generated browser cache. Cookies, passwords, history, bookmarks, sessions and offline website data are outside "
    "this selection.";
constexpr const char* electronEvidence =
    "Installed Electron application with an exact product storage name. Only generated HTTP or compiled cache is "
    "selected; saved messages, work and login data remain outside this location.";
constexpr const char* xcodeEvidence =
    "Xcode DerivedData contains generated build output and indexes. Close Xcode and active builds; the next build "
    "regenerates this output.";
constexpr const char* cacheEvidence =
    "The operating-system cache directory stores generated or downloaded data. Cleanup can require downloads or "
    "rebuilding; storage purpose is separate from app ownership.";
constexpr const char* logEvidence =
    "The standard application log directory contains diagnostic history. Removing selected logs loses "
    "troubleshooting information.";
constexpr const char* appGroupGuidance =
    "Shared app-group cache. All owning applications and helpers have not been verified; inspect this location "
    "before using the owning applications to manage it.";
constexpr const char* customHomeDetail = "Global and Darwin cache discovery is disabled for a fixture or custom home.";

// Each name is joined to each browser profile and inserted as its own target, so two profiles lead
// to ten insertions. Cookies, history and the like sit beside these folders and are not named,
// which is what browserEvidence promises.
constexpr std::array<std::string_view, 5> browserCacheFolders = {"Cache", "Code Cache", "GPUCache", "ShaderCache",
                                                                 "GrShaderCache"};
constexpr std::array<std::string_view, 3> electronCacheFolders = {"Cache", "Code Cache", "GPUCache"};
// Looked for inside an application's bundle: electronApps() takes an application only if this path
// is a directory that may be examined.
constexpr const char* electronMarker = "Contents/Frameworks/Electron Framework.framework";

// A cache folder found by the container or group pass, kept until containerCaches() lists it.
// `ids` holds the owners derived from the container's folder name; for a group it stays empty, and
// `group` selects the guidance that says so.
struct ContainerCache {
    FileURL url;
    std::set<std::string> ids;
    bool group = false;
};

// "Default", "Guest Profile" or "Profile " followed by digits.
bool isProfileName(const std::string& name) {
    if (name == "Default" || name == "Guest Profile") return true;
    constexpr std::string_view prefix = "Profile ";
    // A bare "Profile " must be turned away here, because the loop below would have no characters
    // to test and would let it through.
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
    // "Profile 12" passes; "Profile 1a" fails at the "a", and "Profile 1 2" at the second space.
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// The passes of one discovery, meant to be called once each in the order discover() uses. It keeps
// references to the home and the run, so both must outlive it.
class Discovery {
public:
    Discovery(const FileURL& home, JunkDiscoveryRun& run, bool includeSystemLocations)
        : home_(home),
          run_(run),
          walk_(run, {cacheEvidence, logEvidence}),
          includeSystemLocations_(includeSystemLocations) {
        // The home's own cache folder is a root from the start; the container and group passes add
        // theirs after it.
        cacheRoots_.push_back(home.appending("Library/Caches", true));
        // Rules of unselected categories get no target from ruleTargets(), but their folders may
        // lie inside a cache folder that is walked later. Handing the paths over as skip paths
        // keeps the walk from taking them up under another category.
        std::vector<std::string> skip;
        for (const JunkRule& rule : JunkRules::all())
            if (!run_.selected(rule.category)) skip.push_back(ruleURL(rule).path);
        walk_.setSkipPaths(skip);
    }

    // Must run before ruleTargets(), which tests rule locations against the roots added here. A
    // home with no container folder adds nothing and leaves no coverage entry.
    void appContainers() {
        for (const FileURL& entry : run_.discoveryChildren(home_.appending("Library/Containers", true), false)) {
            const FileURL caches = entry.appending("Data/Library/Caches", true);
            if (!isDirectory(entry) || !isDirectory(caches)) continue;
            cacheRoots_.push_back(caches);
            // The owners are worked out from the container's folder name while it is at hand; the
            // cache entries listed later have names of their own and take these ids along.
            containerCaches_.push_back({caches,
                                        JunkDiscoveryOwners::logOwnerBundleIDs(
                                            entry.lastPathComponent(), run_.knownBundleIDs(), run_.applications()),
                                        false});
        }
    }

    // Works as appContainers() does, except that a group keeps its caches directly under
    // "Library", with no "Data" level, and gets no owner ids.
    void appGroups() {
        for (const FileURL& entry : run_.discoveryChildren(home_.appending("Library/Group Containers", true), false)) {
            const FileURL caches = entry.appending("Library/Caches", true);
            if (!isDirectory(entry) || !isDirectory(caches)) continue;
            cacheRoots_.push_back(caches);
            containerCaches_.push_back({caches, {}, true});
        }
    }

    void ruleTargets() {
        for (const JunkRule& rule : JunkRules::all()) {
            if (!run_.selected(rule.category)) continue;
            const FileURL url = ruleURL(rule);
            std::set<std::string> owners;
            if (rule.bundleID) owners.insert(*rule.bundleID);
            // A target is offered for each selected rule without testing here that the place
            // exists; the insertion makes that check. The last argument needs the complete
            // cacheRoots_: a rule at "Library/Caches/x" gives true, one at "Library/Logs/x" gives
            // false.
            run_.insertDiscoveredTarget(JunkScanTarget(url, rule.category, rule.owner, std::move(owners),
                                                       rule.processes, ruleEvidencePrefix + rule.effect, rule.guidance,
                                                       JunkDiscoveryPaths::isWithinAny(url, cacheRoots_)));
        }
    }

    void browserProfiles() {
        if (!run_.selected(JunkCategory::browser)) return;
        for (const BrowserProfileRoot& root : JunkRules::browserProfileRoots()) {
            const FileURL rootURL = home_.appending(root.path, true);
            std::vector<FileURL> profiles;
            // For these browsers the root folder is also treated as a profile, so caches lying
            // directly in it are covered as well as those in profile folders below it.
            if (root.bundleID.starts_with("com.operasoftware.")) profiles.push_back(rootURL);
            for (const FileURL& entry : run_.discoveryChildren(rootURL, false))
                if (isProfileName(entry.lastPathComponent())) profiles.push_back(entry);
            for (const FileURL& profile : profiles)
                for (std::string_view folder : browserCacheFolders)
                    run_.insertDiscoveredTarget(JunkScanTarget(profile.appending(folder, true), JunkCategory::browser,
                                                               std::string(root.owner), {std::string(root.bundleID)},
                                                               {}, browserEvidence, std::nullopt, false));
        }
    }

    void electronApps() {
        if (!run_.selected(JunkCategory::applications)) return;
        for (const InstalledApplication& application : run_.applications()) {
            // The bundle id is tested first because it is dereferenced below, both as a possible
            // folder name and as the target's owner.
            if (!application.bundleID || !isDirectory(application.url.appending(electronMarker, true))) continue;
            // The support folder may be named after any of these three. Equal names collapse in
            // the set, so two distinct names lead to six insertions, one for each cache folder.
            const std::set<std::string> names = JunkDiscoveryOwners::plainComponentNames(
                {application.name, JunkDiscoveryOwners::bundleFileStem(application.url), *application.bundleID});
            for (const std::string& name : names)
                for (std::string_view folder : electronCacheFolders)
                    run_.insertDiscoveredTarget(JunkScanTarget(home_.appending("Library/Application Support", true)
                                                                   .appending(name, true)
                                                                   .appending(folder, true),
                                                               JunkCategory::applications, application.name,
                                                               {*application.bundleID}, {}, electronEvidence,
                                                               std::nullopt, false));
        }
    }

    // Has to come after the passes that insert exact targets and before the first walk, since it
    // takes the table as it stands at this moment.
    void knownLocations() {
        std::vector<std::string> paths = run_.targetPaths();
        // All rules are added, including those of unselected categories, which have no entry in
        // the table. A selected rule may therefore be in the list twice.
        for (const JunkRule& rule : JunkRules::all()) paths.push_back(ruleURL(rule).path);
        walk_.setKnownLocations(paths);
    }

    void userCaches() {
        // A missing "Library/Caches" is reported in the coverage, unlike a missing container or
        // profile folder.
        for (const FileURL& entry : run_.discoveryChildren(home_.appending("Library/Caches", true), true))
            walk_.discoverAroundKnownLocations(entry, JunkCategory::applications, {}, std::nullopt, true, 0);
    }

    void userLogs() {
        // Either category is enough, because the report files below are filed under system even
        // when user is not selected.
        if (!run_.selected(JunkCategory::user) && !run_.selected(JunkCategory::system)) return;
        // Both vectors are filled in step with the returned entries, so index i means the same
        // entry in all three. They let the log walk reuse reads already made instead of repeating
        // them.
        std::vector<FileIdentity> identities;
        std::vector<JunkDiscoveryRun::ReadAhead> rereads;
        const std::vector<FileURL> entries =
            run_.discoveryChildren(home_.appending("Library/Logs", true), true, &identities, &rereads);
        for (size_t i = 0; i < entries.size(); ++i) {
            const FileURL& entry = entries[i];
            // Only folders with a known report name are opened here; other entries go to the log
            // tree walk.
            if (!JunkRules::reportFolderNames().contains(entry.lastPathComponent())) {
                discoverLogTree(walk_, entry, {}, 0, &identities[i], &rereads[i]);
                continue;
            }
            for (const FileURL& report : run_.discoveryChildren(entry, false)) {
                // With a report folder R, both R/a and R/Retired/b are handed over as log files.
                // Any other subfolder is handed over as it is and not opened here, and so is a
                // "Retired" that is not a directory.
                if (report.lastPathComponent() == "Retired" && isDirectory(report)) {
                    for (const FileURL& retired : run_.discoveryChildren(report, false))
                        discoverLogFile(walk_, retired, JunkCategory::system, {});
                } else {
                    discoverLogFile(walk_, report, JunkCategory::system, {});
                }
            }
        }
    }

    void containerCaches() {
        for (const ContainerCache& cache : containerCaches_) {
            // Group caches carry a warning that their owners are unverified; container caches
            // carry none, as their owners came from the folder name.
            const std::optional<std::string> guidance =
                cache.group ? std::optional<std::string>(appGroupGuidance) : std::nullopt;
            for (const FileURL& entry : run_.discoveryChildren(cache.url, false))
                walk_.discoverAroundKnownLocations(entry, JunkCategory::applications, cache.ids, guidance, true, 0);
        }
    }

    void xcodeBuildOutput() {
        if (!run_.selected(JunkCategory::developer)) return;
        const std::set<std::string> processes(DeveloperCatalog::xcodeProcesses.begin(),
                                              DeveloperCatalog::xcodeProcesses.end());
        const std::set<std::string> owners(DeveloperCatalog::xcodeBundleIDs.begin(),
                                           DeveloperCatalog::xcodeBundleIDs.end());
        // Each entry directly under DerivedData becomes a target of its own, so the output of one
        // project can be told apart from another's.
        for (const FileURL& entry :
             run_.discoveryChildren(home_.appending("Library/Developer/Xcode/DerivedData", true), false))
            run_.insertDiscoveredTarget(JunkScanTarget(entry, JunkCategory::developer, "Xcode build output", owners,
                                                       processes, xcodeEvidence, std::nullopt, false));
    }

    void macWideCaches() {
        if (!includeSystemLocations_ || !run_.selected(JunkCategory::system)) return;
        const JunkScanContext& context = run_.context();
        // The system library belongs to the machine and not to the home being scanned, so a home
        // other than the account's gets one unsupported entry and no listing.
        if (PathComponents::standardized(home_.path) != PathComponents::standardized(context.userHome().path)) {
            run_.coverage().emplace_back(home_, CoverageState::unsupported, customHomeDetail);
            return;
        }
        // This platform has no per-user system cache folder, so the system library's is the one root.
        const FileURL library = context.systemLibrary.value_or(SystemJunk::library());
        const FileURL root = library.appending("Caches", true);
        for (const FileURL& entry : run_.discoveryChildren(root, true)) {
            if (!takesSystemCache(entry, library)) continue;
            walk_.discoverAroundKnownLocations(entry, JunkCategory::system, {}, std::nullopt, true, 0);
        }
    }

private:
    // Skip paths, rule targets and known locations all get their paths here, so the three agree on
    // where a rule lies.
    FileURL ruleURL(const JunkRule& rule) const { return home_.appending(rule.path, true); }

    // False also covers a place that is missing, excluded or unreadable. The check may add a
    // coverage entry, which is why this is not const.
    bool isDirectory(const FileURL& url) {
        const std::optional<FileIdentity> identity = run_.discoveryIdentity(url, false);
        return identity && identity->isDirectory();
    }

    // Root-owned caches the Mac-wide junk review classifies are left to that review.
    static bool takesSystemCache(const FileURL& entry, const FileURL& library) {
        FileIdentity identity;
        try {
            identity = FileIdentity::read(entry);
        } catch (const std::exception&) {
            // An entry that cannot be read is passed on, so that the walk deals with the failure
            // and it is not silently dropped here.
            return true;
        }
        // Owner 0 is root: entries of other owners are taken whatever their kind, and the
        // classification decides only for root's.
        if (identity.owner != 0) return true;
        return SystemJunk::kind(entry, library) != SystemJunk::Kind::cache;
    }

    const FileURL& home_;
    JunkDiscoveryRun& run_;
    KnownLocationWalk walk_;
    bool includeSystemLocations_;
    std::vector<FileURL> cacheRoots_;
    std::vector<ContainerCache> containerCaches_;
};

}  // namespace

JunkDiscoveryResult discover(const FileURL& home, const std::set<std::string>& installedBundleIDs,
                             const std::vector<InstalledApplication>& applications, bool includeSystemLocations,
                             const std::vector<std::string>& exclusions, const std::set<JunkCategory>& categories,
                             const std::function<void(const std::string&)>& progress, const JunkScanContext& context) {
    // An application's own bundle id counts as known even if the caller's set lacks it.
    std::set<std::string> known = installedBundleIDs;
    for (const InstalledApplication& application : applications)
        if (application.bundleID) known.insert(*application.bundleID);
    // Declared before the context and the run because `reading` holds its address and the run
    // refers to `reading`; they are destroyed in the reverse order.
    ParentFolderCache folders;
    const JunkScanContext reading = context.withFolders(&folders);
    JunkDiscoveryRun run(exclusions, std::move(known), applications, categories, progress, reading);
    Discovery discovery(home, run, includeSystemLocations);
    discovery.appContainers();
    discovery.appGroups();
    discovery.ruleTargets();
    discovery.browserProfiles();
    discovery.electronApps();
    discovery.knownLocations();
    discovery.userCaches();
    discovery.userLogs();
    discovery.containerCaches();
    discovery.xcodeBuildOutput();
    discovery.macWideCaches();
    // Checked once more so that a cancellation arriving after the last listing still throws
    // instead of returning a result.
    context.checkCancellation();
    return {run.takeSortedTargets(), std::move(run.coverage())};
}

}  // namespace sorvel::JunkDiscovery
