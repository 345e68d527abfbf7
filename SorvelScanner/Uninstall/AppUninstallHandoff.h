// A vendor's own way to remove an app, found during the uninstall inspection: its verified uninstaller, Creative
// Cloud, the app's own procedure, or Adobe's instructions. Finding and validating read the disk; nothing is deleted.
#pragma once

#include "SorvelScanner/Applications/InstalledApplication.h"
#include "model/FileIdentity.h"
#include "platform/CodeIdentity.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

struct AppUninstallHandoff {
    enum class Kind : std::uint8_t { uninstaller, creativeCloud, appInstructions, adobeHelp };

    Kind kind = Kind::appInstructions;
    // Where the user is sent: a "file://" address of the target, or the help page's web address.
    std::string url;
    std::optional<FileIdentity> identity;  // the target's identity when found; nothing for adobeHelp
    std::optional<std::string> team;  // shared by the app and the target; nothing when unknown and for adobeHelp

    // Adobe's public page on uninstalling Creative Cloud apps: the only address an adobeHelp hand-off may carry.
    static const std::string& adobeInstructionsURL();

    // The hand-off for `app`, or nothing. `applications` is the applications folder; `creativeCloud` where the
    // Creative Cloud application is, if anywhere; `rootOwner` the administrator's user id. Never throws: what
    // cannot be read counts as absent.
    static std::optional<AppUninstallHandoff> find(const InstalledApplication& app, const FileURL& applications,
                                                   const std::optional<FileURL>& creativeCloud,
                                                   const CodeIdentity::TrustedTeams& trusted = {},
                                                   std::uint32_t rootOwner = 0);

    // Right before the target is opened. Throws ReviewFailure with the user's text, or IdentityError when the app
    // or the target can no longer be read.
    void validate(const InstalledApplication& app, const CodeIdentity::TrustedTeams& trusted = {}) const;

    // The developer team of the code at `url`, only where its signature is intact and trusted.
    static std::optional<std::string> teamIdentifier(const FileURL& url,
                                                     const CodeIdentity::TrustedTeams& trusted = {});
    // The application bundle a candidate location names: an existing ".app" folder (no link) with an executable.
    static std::optional<FileURL> uninstallerBundle(const FileURL& candidate);

    // The target as a file location; nothing for a web address.
    std::optional<FileURL> fileURL() const;

    static std::string guidance(Kind kind, std::string_view appName);

    bool operator==(const AppUninstallHandoff&) const = default;
};

}  // namespace sorvel
