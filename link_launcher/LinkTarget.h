// What stands at a link's target path now: whether anything is there, the volume it lies on and, when it is an
// app bundle, its identifier and executable name.
#pragma once

#include <optional>
#include <string>

namespace sorvel {

struct LinkTarget {
    bool present = false;  // something, of any kind, is at the path
    std::optional<std::string> volumeIdentity;
    std::optional<std::string> bundleIdentifier;  // CFBundleIdentifier of its Contents/Info.plist
    std::optional<std::string> executable;  // CFBundleExecutable, as written there

    // Reads the (absolute) path without following a link at it, and the Info.plist through the bounded no-follow read; a
    // link, a file or a folder without a readable Info.plist is present without identifier or executable.
    static LinkTarget inspect(const std::string& path);

    bool operator==(const LinkTarget&) const = default;
};

}  // namespace sorvel
