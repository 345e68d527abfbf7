// What stands at a link's target path now: whether anything is there, the volume it lies on and, when it is an
// app bundle, its identifier and executable name.
#pragma once

#include "platform/UniqueFd.h"

#include <optional>
#include <string>

namespace sorvel {

struct LinkTarget {
    bool present = false;  // something, of any kind, is at the path
    std::optional<std::string> volumeIdentity;
    std::optional<std::string> bundleIdentifier;  // CFBundleIdentifier of its Contents/Info.plist
    std::optional<std::string> executable;  // CFBundleExecutable, as written there
    // A link, or a folder of another volume, stands at the bundle, its Contents or its Contents/MacOS: what is
    // read there may be another app's.
    bool leavesBundle = false;

    // Reads the (absolute) path without following a link at it, then Contents and Contents/MacOS one folder at a
    // time, each relative to the one above, never through a link and never onto another volume, and the
    // Info.plist relative to Contents through the bounded no-follow read. A file, or a folder without a readable
    // Info.plist, is present without identifier or executable. `programFile` gets the executable, a regular file
    // opened (O_PATH) in that Contents/MacOS folder without following a link, when there is one.
    static LinkTarget inspect(const std::string& path, UniqueFd& programFile);

    bool operator==(const LinkTarget&) const = default;
};

}  // namespace sorvel
