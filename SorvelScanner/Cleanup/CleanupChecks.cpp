/*
 * Decides whether one cleanup request may go ahead, and under which policy. Running applications
 * are first resolved to owners with their identifiers. preflight then tests a location against
 * those owners and the process listings, and throws ReviewFailure at the first refusal.
 * requestPolicy adapts a copy of the base policy to the single request, and reviewedManifest reads
 * the access grants set there when it captures or rechecks the manifest. Nothing is remembered
 * here between calls: the identifier cache and the snapshot slots belong to the caller.
 */
#include "CleanupChecks.h"

#include "SorvelScanner/Applications/ApplicationUninstall.h"
#include "SorvelScanner/Applications/SystemJunk.h"
#include "SorvelScanner/Developer/DeveloperGuards.h"
#include "SorvelScanner/Junk/JunkProcessRequirements.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedDeletion.h"
#include "SorvelScanner/Junk/RunningAppOwnership.h"
#include "platform/UnicodeText.h"

#include <unistd.h>

namespace sorvel::CleanupChecks {

std::vector<ObservedOwnerApp> observedOwners(const std::vector<RunningApplication>& running,
                                             ObservedOwnerApp::IdentifierCache& cache) {
    std::vector<ObservedOwnerApp> owners;
    for (const RunningApplication& app : running) {
        // The process ID alone could be reused by another app, so path and identifier are part of
        // the key. ID 412 with neither of them gives "412||".
        const std::string key = std::to_string(app.processID) + "|" + (app.bundleURL ? app.bundleURL->path : "") + "|" +
                                app.bundleIdentifier.value_or("");
        auto cached = cache.find(key);
        if (cached == cache.end())
            cached = cache.emplace(key, RunningAppOwnership::identifiers(app.bundleURL, app.bundleIdentifier)).first;
        owners.push_back({app.localizedName.value_or("the running app"), cached->second, app.bundleURL});
    }
    return owners;
}

// A listing already in the slots is used again, however old it is, so a caller that needs the
// current state must pass empty slots.
void preflight(const Sources& sources, const FileURL& url, const std::vector<ObservedOwnerApp>& owners,
               SnapshotSlots& slots, const std::optional<FileURL>& projectRoot) {
    // Fills the slot on first use. The first guard gets this as a callback and may never ask for
    // the listing; the project check below passes the result itself, so it reads the listing in
    // any case.
    auto developer = [&]() -> const DeveloperProcessSnapshot& {
        if (!slots.developer) slots.developer = sources.developerProcesses();
        return *slots.developer;
    };
    // Developer tool versions.
    if (auto reason = DeveloperGuards::claudeBlockReason(url, sources.home, [&] { return developer(); }))
        throw ReviewFailure(*reason);
    // Tools working in the request's project.
    if (projectRoot) {
        // A request folded into the checked location, or holding it, can bring a root that does
        // not contain it. With root /work/app, /work/app/build is checked against /work/app, but
        // /caches/x against its parent /caches.
        const FileURL project =
            FilePolicy::contains(projectRoot->path, url.path) ? *projectRoot : url.deletingLastPathComponent();
        if (auto reason = DeveloperGuards::projectBlockReason(url, project, developer())) throw ReviewFailure(*reason);
    }
    // Tools that use the location.
    const auto required = JunkRules::requiredProcesses(url, sources.home);
    if (!required.empty()) {
        if (!slots.processes) slots.processes = sources.runningProcesses();
        // This comes before the match: in a partial listing, finding no tool does not prove that
        // none is running.
        if (!slots.processes->complete)
            throw ReviewFailure("Running-tool checks are incomplete. Close builds and package tools, then try again.");
        if (slots.processes->matches(required))
            throw ReviewFailure(
                "A build or package tool may be using this cache. Close those tools before removing it.");
    }
    // Running owner apps.
    const std::string name = url.lastPathComponent();
    for (const ObservedOwnerApp& app : owners) {
        if (!RunningAppOwnership::conflictingIdentifiers(url, sources.home, app.identifiers, app.bundleURL).empty())
            throw ReviewFailure("Quit " + app.name +
                                " before removing its supported storage, including enclosing folders.");
        for (const auto& identifier : app.identifiers) {
            // The map also holds the paths of requests folded into an enclosing one, so their
            // owners still count when the enclosing folder is checked.
            auto matcher = sources.requiredOwnerPaths.find(identifier);
            if (matcher != sources.requiredOwnerPaths.end() && matcher->second.overlaps(url.path))
                throw ReviewFailure("Quit " + app.name + " before removing its storage.");
        }
        // Tested both ways round: the location may hold the running bundle, or lie inside it.
        if (app.bundleURL && (FilePolicy::contains(url.path, app.bundleURL->path) ||
                              FilePolicy::contains(app.bundleURL->path, url.path)))
            throw ReviewFailure("Quit " + app.name + " before removing its files.");
        for (const auto& identifier : app.identifiers) {
            // The whole last component must match: for com.example.app, the names com.example.app
            // and com.example.app.plist are refused, com.example.app.helper is not.
            if (UnicodeText::canonicallyEqual(name, identifier) ||
                UnicodeText::canonicallyEqual(name, identifier + ".plist"))
                throw ReviewFailure("Quit the associated application before removing its data.");
        }
    }
}

// The order matters: the uninstall step replaces the whole policy, so it has to receive the
// keepers already merged and run before the later fields are set. A retirement skips the
// uninstall, bundle, cache, Mac-wide and developer branches and gains only its own backup path.
FilePolicy requestPolicy(const CleanupRequest& request, const FilePolicy& base,
                         const std::optional<std::string>& bundleID,
                         const std::optional<CleanupCoordinator::PrivilegedRemoval>& helper,
                         const FileURL& journalsDirectory) {
    FilePolicy policy = base;
    const bool retiring = request.retirement.has_value();
    const std::uint32_t rootOwner = helper ? helper->rootOwner : 0;

    // Retained keepers.
    if (!request.requiredKeepers.empty()) {
        FilePolicy::Keepers keepers = policy.keepers();
        for (const auto& [path, identity] : request.requiredKeepers) {
            // emplace leaves an existing entry alone, so a keeper known to the base policy is
            // never overwritten: the same identity passes, a different one refuses the request.
            auto [it, inserted] = keepers.emplace(path, identity);
            if (!inserted && it->second != identity)
                throw ReviewFailure("A retained comparison photo changed. Analyze again.");
        }
        policy.setKeepers(std::move(keepers));
    }
    // An uninstalled app's own places.
    if (bundleID && !retiring) policy = ApplicationUninstall::policy(policy, request.url, *bundleID);
    // The app bundle itself.
    if (request.applicationBundleRoot && request.applicationBundleRoot->path == request.url.path && bundleID &&
        !retiring) {
        policy.applicationBundleRoot = request.applicationBundleRoot;
        const std::uint32_t account = helper ? helper->runningAccount : ::getuid();
        // With root owner 0 and account 501, a bundle owned by 0 gets the access; one owned by 501
        // does not, nor does any bundle when the account is 0 itself.
        if (request.expected.owner == rootOwner && request.expected.owner != account)
            policy.protectedBundleAccess = ProtectedBundleAccess{account};
    }
    policy.allowSafariCacheHardLinks = true;
    // A cache cleaned as such.
    if (request.cacheCleanup && !retiring) policy.setCleanupCacheRoots({request.url.path});
    // A Mac-wide item.
    if (request.systemJunk && !bundleID && !request.cacheCleanup && !retiring && request.expected.owner == rootOwner) {
        policy.systemLibrary = helper ? helper->library : SystemJunk::library();
        policy.systemJunkRoot = request.url;
        policy.systemJunkAccess = ProtectedBundleAccess{::getuid()};
    }
    // A developer folder.
    if (request.developerRoot && !retiring && !bundleID &&
        FilePolicy::contains(request.developerRoot->path, request.url.path))
        policy.setDeveloperRoots({request.developerRoot->path});
    // A move's kept original or drive copy, by its record. The relocation engine's guard, which walks both sides of
    // the move, runs off this thread right before the removal (proveRetirement).
    if (retiring) {
        // Throws on a bad record, so the path below is authorized only after the record has
        // passed.
        verifyMoveRecord(request, journalsDirectory);
        // Copied, extended and set back, which keeps the backups the base policy already
        // authorized.
        auto backups = policy.authorizedBackups();
        backups.insert(request.url.path);
        policy.setAuthorizedBackups(std::move(backups));
    }
    return policy;
}

RelocationJournal verifyMoveRecord(const CleanupRequest& request, const FileURL& directory) {
    return Relocation::checkMoveRecord(request.retirement, request.url, request.expected, directory);
}

// Without a reviewed item a new manifest is captured; otherwise the reviewed one is rechecked and
// a copy of it returned.
ReviewedItem reviewedManifest(const CleanupRequest& request, const FilePolicy& policy, CleanupWork* work,
                              std::stop_token stop) {
    // requestPolicy grants either access only for an item of the root owner, where the writable
    // check is left out.
    const bool verifyWritable = !policy.protectedBundleAccess && !policy.systemJunkAccess;
    if (!request.reviewedItem)
        return ReviewPlan::capture(request.url, request.expected, request.reason, policy, verifyWritable, work, stop);
    const ReviewedItem& item = *request.reviewedItem;
    // The empty key is the entry of the selected item itself. If it is absent the request is
    // refused, and that test must precede the identity comparison, which dereferences the
    // iterator.
    auto root = item.inventory().find("");
    if (item.url().path != request.url.path || root == item.inventory().end() || root->second != request.expected)
        throw ReviewFailure("The reviewed selection changed. Review this location again.");
    // Takes neither the work nor the stop token, so a cancellation can only take effect in the
    // walk that follows.
    ReviewPlan::revalidate(item, policy, verifyWritable);
    // The walk finds a change deep inside a folder while the run is still checking, so the item is refused as
    // changed rather than failing in its removal.
    ReviewedDeletion::validate(item, policy, verifyWritable, work, stop);
    return item;
}

}  // namespace sorvel::CleanupChecks
