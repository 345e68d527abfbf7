/*
 * Turns a listing of running applications into records a cleanup can act on, then matches such
 * records against what is about to be removed. running() settles for each app the identifiers it
 * answers to and whether it may be asked to quit; blocking() pulls records from a provider and
 * keeps those standing in the way; stillRunning() reduces a given list to the requested
 * identifiers it still carries. No listing is kept between calls, so an answer is only as fresh as
 * the list behind it.
 */
#include "CleanupRunningApp.h"

#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Junk/RunningAppOwnership.h"
#include "platform/UserDefaults.h"

#include <unistd.h>

#include <algorithm>

namespace sorvel {

const std::set<std::string>& CleanupRunningApp::neverQuitBundleIDs() {
    static const std::set<std::string> identifiers = {
        "com.apple.finder",        "com.apple.dock",          "com.apple.systemuiserver",
        "com.apple.loginwindow",   "com.apple.controlcenter", "com.apple.notificationcenterui",
        "com.apple.WindowManager", "com.apple.Spotlight",     "com.apple.coreservices.uiagent",
        "local.sorvel.app"};
    return identifiers;
}

// Policy, own process, identifier and location are tested in turn, and one refusal settles it. An
// accessory app at /Applications/A.app gets past the first test only when `appBundle` has that
// same path; without an `appBundle` it is refused.
bool CleanupRunningApp::canRequestQuitFor(std::int32_t processID, const std::optional<std::string>& bundleID,
                                          const std::optional<FileURL>& bundleURL,
                                          RunningApplication::ActivationPolicy policy,
                                          const std::optional<FileURL>& appBundle) {
    using Policy = RunningApplication::ActivationPolicy;
    // A status app may be asked only while it is itself being uninstalled.
    const bool eligible = policy == Policy::regular ||
                          (policy == Policy::accessory && appBundle && bundleURL && bundleURL->path == appBundle->path);
    if (!eligible) return false;
    // Catches this process even when it reports no bundle identifier.
    if (processID == static_cast<std::int32_t>(::getpid())) return false;
    if (bundleID && (neverQuitBundleIDs().count(*bundleID) || *bundleID == UserDefaults::standardDomainName))
        return false;
    if (!bundleURL) return true;
    // rfind from position 0 can match only at the start, so this is a prefix test:
    // "/System/Applications/X.app" is refused, "/Users/a/System/X.app" is not.
    return bundleURL->path.rfind("/System/", 0) != 0;
}

std::vector<CleanupRunningApp> CleanupRunningApp::running(const std::optional<FileURL>& appBundle) {
    return running(appBundle, RunningApplications::list());
}

std::vector<CleanupRunningApp> CleanupRunningApp::running(const std::optional<FileURL>& appBundle,
                                                          const std::vector<RunningApplication>& applications) {
    std::vector<CleanupRunningApp> apps;
    apps.reserve(applications.size());
    for (const RunningApplication& app : applications) {
        // Filled by position, so the order here must follow the order of the fields in the struct.
        apps.push_back(
            {app.processID, app.localizedName.value_or("Application"),
             RunningAppOwnership::identifiers(app.bundleURL, app.bundleIdentifier),
             canRequestQuitFor(app.processID, app.bundleIdentifier, app.bundleURL, app.activationPolicy, appBundle),
             app.bundleURL, app.startTime});
    }
    return apps;
}

CleanupRunningApp::Provider CleanupRunningApp::defaultProvider() {
    // The list is read at each call of the provider, not when it is made. With no bundle being
    // uninstalled, accessory apps come out as not to be asked.
    return [] { return running(std::nullopt); };
}

CleanupRunningApp::SetAside CleanupRunningApp::nothingSetAside() {
    return [] { return std::set<std::string>{}; };
}

std::vector<CleanupRunningApp> CleanupRunningApp::blocking(const Provider& provider,
                                                           const std::set<std::string>& identifiers,
                                                           const std::set<std::string>& paths) {
    return blocking(provider, identifiers, nothingSetAside(), paths);
}

std::vector<CleanupRunningApp> CleanupRunningApp::blocking(const Provider& provider,
                                                           const std::set<std::string>& identifiers,
                                                           const SetAside& extraIdentifiers,
                                                           const std::set<std::string>& paths) {
    std::vector<CleanupRunningApp> blockers;
    for (const CleanupRunningApp& app : provider()) {
        std::set<std::string> tested = identifiers;
        // Asked again for each app and erased from a fresh copy, so nothing set aside for one app
        // carries over to the next. With identifiers {a, b} and b set aside, an app carrying only
        // b no longer matches here, but its bundle path can still make it block.
        if (extraIdentifiers)
            for (const auto& aside : extraIdentifiers()) tested.erase(aside);
        const bool owns = std::any_of(app.identifiers.begin(), app.identifiers.end(),
                                      [&](const std::string& id) { return tested.count(id) != 0; });
        // An app without a bundle URL can block by identifier only.
        const bool inside =
            !owns && app.bundleURL && std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
                return FilePolicy::contains(path, app.bundleURL->path);
            });
        if (owns || inside) blockers.push_back(app);
    }
    return blockers;
}

std::set<std::string> CleanupRunningApp::stillRunning(const std::set<std::string>& requested,
                                                      const std::vector<CleanupRunningApp>& apps) {
    std::set<std::string> found;
    // Requested {a, b} against apps carrying {b, c} and {b} gives {b}: an identifier shared by
    // several apps is reported once.
    for (const auto& app : apps)
        for (const auto& id : app.identifiers)
            if (requested.count(id)) found.insert(id);
    return found;
}

}  // namespace sorvel
