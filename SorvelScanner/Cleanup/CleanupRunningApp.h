// Running applications as the cleanup flows see them: the identifiers each answers to, whether it may be asked
// to quit, and which of them block a cleanup.
#pragma once

#include "SorvelScanner/RunningApps/RunningApplication.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

struct CleanupRunningApp {
    std::int32_t processID = 0;
    std::string name;  // "Application" when it reports none
    std::set<std::string> identifiers;
    bool canRequestQuit = false;
    std::optional<FileURL> bundleURL;
    // With the process id, the process that was shown: a later process reusing the id is never asked.
    std::uint64_t startTime = 0;

    using Provider = std::function<std::vector<CleanupRunningApp>()>;
    using SetAside = std::function<std::set<std::string>()>;

    // Apps that are never asked to quit, this one included.
    static const std::set<std::string>& neverQuitBundleIDs();

    // Every running application; `appBundle` is the bundle an uninstall removes (none in other flows).
    static std::vector<CleanupRunningApp> running(const std::optional<FileURL>& appBundle);
    static std::vector<CleanupRunningApp> running(const std::optional<FileURL>& appBundle,
                                                  const std::vector<RunningApplication>& applications);
    static bool canRequestQuitFor(std::int32_t processID, const std::optional<std::string>& bundleID,
                                  const std::optional<FileURL>& bundleURL, RunningApplication::ActivationPolicy policy,
                                  const std::optional<FileURL>& appBundle);

    // The running apps without an app bundle, and the empty set-aside.
    static Provider defaultProvider();
    static SetAside nothingSetAside();

    // The apps, in the provider's order, that carry one of `identifiers` or whose bundle lies at or inside one
    // of `paths`. Apps that may not be asked to quit block all the same.
    static std::vector<CleanupRunningApp> blocking(const Provider& provider, const std::set<std::string>& identifiers,
                                                   const std::set<std::string>& paths);
    // The same, leaving out for each app the identifiers `extraIdentifiers` returns at that moment.
    static std::vector<CleanupRunningApp> blocking(const Provider& provider, const std::set<std::string>& identifiers,
                                                   const SetAside& extraIdentifiers,
                                                   const std::set<std::string>& paths);
    // The requested identifiers that some listed app still carries.
    static std::set<std::string> stillRunning(const std::set<std::string>& requested,
                                              const std::vector<CleanupRunningApp>& apps);

    bool operator==(const CleanupRunningApp&) const = default;
};

// The outcome of one wait for apps to quit.
struct CleanupQuitResult {
    bool allStopped = false;
    std::string message;
    std::set<std::string> stillRunning;

    bool operator==(const CleanupQuitResult&) const = default;
};

}  // namespace sorvel
