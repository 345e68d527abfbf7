/*
 * Works out what could be removed along with an app and turns the user's choice into cleanup
 * requests. The inspection looks for a vendor hand-off, collects the bundle and its Library
 * places, drops missing and nested ones, and reviews each of the rest under its own copy of the
 * policy. A failed review yields a blocked component with a reason instead of ending the whole
 * run. A hand-off does not stop the components from being listed, but it leaves none of them
 * removable.
 */
#include "AppUninstallInspection.h"

#include "SorvelScanner/Applications/ApplicationUninstall.h"
#include "SorvelScanner/Applications/FileFlagBits.h"
#include "SorvelScanner/Applications/LibraryListing.h"
#include "SorvelScanner/Applications/ProtectedUninstall.h"
#include "SorvelScanner/Junk/JunkRules.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "model/IdentityError.h"
#include "platform/CancellationError.h"
#include "platform/LocalizedStandardCompare.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace sorvel {

namespace {

const std::string changedOrProtectedText = "The selected application changed or is protected. Refresh the inventory.";

// An identifier that names one folder of the Library: not empty, no "/", not "." or "..".
bool namesOneFolder(const std::optional<std::string>& bundleID) {
    // The identifier is appended to Library folders as a single name. Under Caches, ".." would
    // otherwise stand for the whole Library.
    return bundleID && !bundleID->empty() && *bundleID != "." && *bundleID != ".." &&
           bundleID->find('/') == std::string::npos;
}

// The bundle, then (for an identifier only this app carries) its standard Library places and its junk-rule folders.
std::vector<FileURL> candidates(const InstalledApplication& app, const std::vector<InstalledApplication>& installed,
                                const FileURL& home) {
    std::vector<FileURL> found = {app.url};
    if (!namesOneFolder(app.bundleID)) return found;
    const std::string& id = *app.bundleID;
    const auto sharing = std::count_if(installed.begin(), installed.end(),
                                       [&](const InstalledApplication& other) { return other.bundleID == id; });
    // The list is expected to contain the app itself, so a count of 1 means that nobody else uses
    // the identifier. With two copies installed the Library places may serve both, so only the
    // bundle is offered; a count of 0 has the same result.
    if (sharing != 1) return found;
    const FileURL library = home.appending("Library", true);
    found.push_back(library.appending("Application Support").appending(id));
    found.push_back(library.appending("Caches").appending(id));
    found.push_back(library.appending("Logs").appending(id));
    found.push_back(library.appending("Logs").appending(id + ".log"));
    found.push_back(library.appending("Preferences").appending(id + ".plist"));
    // These paths are relative to the home folder. A rule may repeat one of the standard places
    // above; existingOutermost then drops the second.
    for (const auto& rule : JunkRules::all())
        if (rule.bundleID == id && !rule.guidance && rule.uninstallAssociationAllowed)
            found.push_back(home.appending(rule.path));
    return found;
}

// Shortest paths first; an item that is missing, or equals or lies inside one already kept, is dropped.
std::vector<FileURL> existingOutermost(std::vector<FileURL> found) {
    // A folder's path is always shorter than that of anything inside it, so an outer item is
    // already kept when its contents come up, and one pass is enough. Without the sort, both
    // Caches/x/y and Caches/x could stay and be counted twice.
    std::stable_sort(found.begin(), found.end(),
                     [](const FileURL& a, const FileURL& b) { return a.path.size() < b.path.size(); });
    std::vector<FileURL> kept;
    for (const auto& candidate : found) {
        if (!LibraryListing::identity(candidate)) continue;
        const bool covered = std::any_of(kept.begin(), kept.end(), [&](const FileURL& outer) {
            return FilePolicy::contains(outer.path, candidate.path);
        });
        if (!covered) kept.push_back(candidate);
    }
    return kept;
}

// Opening the folder tests real access for this account. O_DIRECTORY makes anything else fail, and
// O_NOFOLLOW does the same for a link as the last part of the path.
bool listable(const FileURL& folder) {
    const int descriptor = ::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return false;
    ::close(descriptor);
    return true;
}

// The policy under which the bundle is reviewed; throws ReviewFailure when it may not go at all.
FilePolicy bundlePolicy(const InstalledApplication& app, const FileIdentity& identity, FilePolicy policy,
                        const AppUninstallInspection::Environment& environment, bool& needsAdministrator) {
    // One of these is enough to refuse: the bundle is no longer the one in the inventory, it lies
    // in a system folder, or it carries the restricted flag.
    if (identity != app.identity || FilePolicy::contains("/System", app.url.path) ||
        FilePolicy::contains("/System/Volumes/Data/System", app.url.path) ||
        (identity.flags & FileFlagBits::restricted) != 0)
        throw ReviewFailure(changedOrProtectedText);
    // The policy came in by value, so this and the protected access below apply to the bundle
    // only, not to the Library items.
    policy.applicationBundleRoot = app.url;
    // Only a bundle the administrator owns and this account does not needs the helper: running as the
    // administrator, such a bundle is the account's own and goes as any other.
    if (identity.owner == environment.rootOwner && identity.owner != environment.runningAccount) {
        // A bundle this account cannot even list cannot be reviewed, whichever folder it lies in: say so rather
        // than name a rule about where administrator-installed apps live.
        if (!listable(app.url)) throw IdentityError::unavailable();
        // The refusal text is thrown and caught again in inspectOne, where it becomes the
        // component's block reason.
        if (auto refusal = ProtectedUninstall::refusal(app.url, identity, app.bundleID, environment.applications,
                                                       environment.rootOwner))
            throw ReviewFailure(*refusal);
        policy.protectedBundleAccess = ProtectedBundleAccess{environment.runningAccount};
        needsAdministrator = true;
    }
    return policy;
}

AppComponent inspectOne(const InstalledApplication& app, const FileURL& url, const FilePolicy& base,
                        const AppUninstallInspection::Environment& environment, std::stop_token stop) {
    checkCancellation(stop);
    // Read outside the try block, so an item that cannot be read at all ends the inspection, while
    // a failure further down blocks just this item.
    const FileIdentity identity = FileIdentity::read(url);
    AppComponent component{url, url.lastPathComponent(), 0, false, identity, std::nullopt, false, std::nullopt};
    try {
        bool needsAdministrator = false;
        FilePolicy policy = base;
        // Items other than the bundle are offered only for an app with a usable identifier, so
        // they always reach the second branch.
        if (url.path == app.url.path)
            policy = bundlePolicy(app, identity, std::move(policy), environment, needsAdministrator);
        else if (app.bundleID)
            policy = ApplicationUninstall::policy(policy, url, *app.bundleID);
        ReviewedItem item = ReviewPlan::capture(url, identity, AppUninstallInspection::reviewReason, policy,
                                                !needsAdministrator, nullptr, stop);
        // Set only after the capture has succeeded. A blocked component therefore has no manifest
        // and is not marked as needing the administrator, even if bundlePolicy had already decided
        // so.
        component.bytes = item.logicalBytes();
        component.needsAdministrator = needsAdministrator;
        component.reviewedItem = std::move(item);
    } catch (const CancellationError&) {
        // Passed on so that a stopped run ends here and is not recorded as a reason for blocking
        // the item.
        throw;
    } catch (const std::exception& error) {
        // A folder's contents were not measured, so it counts as 0 bytes; the partial flag tells
        // this from a truly empty item.
        component.bytes = identity.isRegular() ? identity.size : 0;
        component.partial = true;
        component.blockReason = std::string("Not selected: ") + error.what();
    }
    return component;
}

}  // namespace

AppUninstallInspection::Environment::Environment() : applications(ProtectedUninstall::applicationsFolder()) {}

AppUninstallInspection AppUninstallInspection::inspect(const InstalledApplication& app,
                                                       const std::optional<FileURL>& creativeCloud,
                                                       const std::vector<InstalledApplication>& installed,
                                                       const FilePolicy& policy, std::stop_token stop,
                                                       const Environment& environment) {
    checkCancellation(stop);
    AppUninstallInspection inspection{app, {}, std::nullopt};
    // Takes no stop token, so a stop requested meanwhile is noticed at the next check.
    inspection.handoff = AppUninstallHandoff::find(app, environment.applications, creativeCloud,
                                                   environment.trustedTeams, environment.rootOwner);
    for (const auto& url : existingOutermost(candidates(app, installed, policy.home())))
        inspection.components.push_back(inspectOne(app, url, policy, environment, stop));
    // Catches a stop requested during the last review, which would otherwise return a full result.
    checkCancellation(stop);
    std::sort(inspection.components.begin(), inspection.components.end(),
              [&](const AppComponent& a, const AppComponent& b) {
                  // The bundle goes first whatever its path; the remaining items follow in the
                  // platform's localized order.
                  const bool aBundle = a.url.path == app.url.path;
                  const bool bBundle = b.url.path == app.url.path;
                  if (aBundle != bBundle) return aBundle;
                  return localizedStandardCompare(a.url.path, b.url.path) < 0;
              });
    return inspection;
}

// Points into the components vector, so it is valid only while that is unchanged. Null when the
// bundle was missing from disk during the inspection.
const AppComponent* AppUninstallInspection::bundleComponent() const {
    const auto found = std::find_if(components.begin(), components.end(),
                                    [&](const AppComponent& component) { return component.url.path == app.url.path; });
    return found == components.end() ? nullptr : &*found;
}

std::set<std::string> AppUninstallInspection::removablePaths() const {
    std::set<std::string> paths;
    // With a hand-off the removal belongs to the vendor's own procedure, so nothing may be
    // selected here, and cleanupRequests returns an empty list as well.
    if (handoff) return paths;
    for (const auto& component : components)
        if (!component.blockReason && !component.partial) paths.insert(component.url.path);
    return paths;
}

std::vector<CleanupRequest> AppUninstallInspection::cleanupRequests(const std::set<std::string>& selection) const {
    std::vector<CleanupRequest> requests;
    const auto removable = removablePaths();
    for (const auto& component : components) {
        // The selection is only a filter: paths in it that are unknown or blocked are ignored
        // without an error. Requests keep the order of the components, so the bundle comes first
        // if it was chosen.
        if (!removable.count(component.url.path) || !selection.count(component.url.path) || !component.reviewedItem)
            continue;
        // Carries the identity read during the inspection, not a new one, so the request refers to
        // the item the user was shown.
        CleanupRequest request{component.url, component.identity, reviewReason};
        request.ownerBundleID = app.bundleID;
        request.applicationBundleRoot = app.url;
        request.bytes = component.bytes;
        request.reviewedItem = component.reviewedItem;
        requests.push_back(std::move(request));
    }
    return requests;
}

}  // namespace sorvel
