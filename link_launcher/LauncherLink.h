// What a launcher bundle's own Info.plist says about the moved app it stands in for.
#pragma once

#include "platform/PropertyListValue.h"

#include <optional>
#include <string>

namespace sorvel {

struct LauncherLink {
    std::string name = "This app";  // CFBundleDisplayName, else CFBundleName
    std::string volumeName = "your external drive";
    std::optional<std::string> target;  // the moved app's full path on the drive
    std::string bundleIdentifier;  // empty: any app at the target will do
    std::optional<std::string> volumeIdentity;  // of the drive the app was moved to

    // A key counts only when its value is a string; every other key keeps its default.
    static LauncherLink from(const PropertyListValue::Dictionary& info);

    bool operator==(const LauncherLink&) const = default;
};

}  // namespace sorvel
