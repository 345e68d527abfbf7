// The read-only check of one app before it is uninstalled: which of its pieces exist (the bundle, its standard
// places in the user's Library, the folders a junk rule gives it), whether each may go, how large each is, which
// needs the administrator helper, and whether the vendor's own tool should remove it instead. Nothing on disk
// changes. Synchronous and free of shared state: run it off the main thread and stop it through the token.
#pragma once

#include "AppComponent.h"
#include "AppUninstallHandoff.h"
#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/CodeIdentity.h"
#include "platform/FileURL.h"

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel {

struct AppUninstallInspection {
    // Where the checks look at the system; tests point them at fixtures.
    struct Environment {
        FileURL applications;  // the applications folder of the privileged-removal rules
        std::uint32_t rootOwner = 0;  // the administrator's user id
        std::uint32_t runningAccount = ::getuid();  // the account Sorvel runs as: what it owns is the user's own
        CodeIdentity::TrustedTeams trustedTeams;  // who may sign team statements; none by default

        Environment();
    };

    static constexpr const char* reviewReason = "Read-only application eligibility check";

    InstalledApplication app;
    std::vector<AppComponent> components;  // the bundle first, then by path as a file browser lists them
    std::optional<AppUninstallHandoff> handoff;

    // Inspects `app` (from the current inventory `installed`) under the cleanup engine's `policy`, whose home is
    // searched. Throws CancellationError when stopped, and the identity read's error when an item found a moment
    // earlier can no longer be read; every other problem becomes a blocked component.
    static AppUninstallInspection inspect(const InstalledApplication& app, const std::optional<FileURL>& creativeCloud,
                                          const std::vector<InstalledApplication>& installed, const FilePolicy& policy,
                                          std::stop_token stop = {}, const Environment& environment = {});

    // The component of the app bundle itself, or nothing.
    const AppComponent* bundleComponent() const;
    // The paths of every removable component; none while the vendor's tool is to remove the app.
    std::set<std::string> removablePaths() const;
    // One request per removable component whose path is in `selection`, in the components' order, each carrying its
    // reviewed manifest and the app it uninstalls.
    std::vector<CleanupRequest> cleanupRequests(const std::set<std::string>& selection) const;

    bool operator==(const AppUninstallInspection&) const = default;
};

}  // namespace sorvel
