/*
 * Turns the launcher's Info.plist into the link that LinkLauncher::decide checks; an empty
 * dictionary leaves target unset, which decide reports as a damaged link.
 */
#include "LauncherLink.h"

#include "LinkLauncher.h"
#include "platform/LinkLauncherKeys.h"

namespace sorvel {

LauncherLink LauncherLink::from(const PropertyListValue::Dictionary& info) {
    using LinkLauncher::infoString;
    LauncherLink link;
    // An empty CFBundleDisplayName string still wins: only an absent or non-string value falls
    // through to CFBundleName.
    if (auto name = infoString(info, "CFBundleDisplayName"))
        link.name = std::move(*name);
    else if (auto bundleName = infoString(info, "CFBundleName"))
        link.name = std::move(*bundleName);
    if (auto volume = infoString(info, LinkLauncherKeys::volumeKey)) link.volumeName = std::move(*volume);
    link.target = infoString(info, LinkLauncherKeys::targetKey);
    link.bundleIdentifier = infoString(info, LinkLauncherKeys::bundleKey).value_or("");
    link.volumeIdentity = infoString(info, LinkLauncherKeys::volumeIdentityKey);
    return link;
}

}  // namespace sorvel
