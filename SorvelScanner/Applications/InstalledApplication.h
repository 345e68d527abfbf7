// One installed application bundle as the inventory lists it.
#pragma once

#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <optional>
#include <string>

namespace sorvel {

struct InstalledApplication {
    FileURL url;  // as the walk found it: root plus the components below it
    std::string name;
    std::optional<std::string> bundleID;  // only a usable identifier
    std::string version = "unavailable";
    std::string build = "unavailable";
    FileIdentity identity;  // the bundle folder when the walk reached it

    const std::string& id() const { return url.path; }
    // Under the system's own folders, or marked as protected by the system.
    bool isSystemApplication() const;

    bool operator==(const InstalledApplication&) const = default;
};

}  // namespace sorvel
