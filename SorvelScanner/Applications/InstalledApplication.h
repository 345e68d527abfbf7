// One installed application bundle as the inventory lists it.
#pragma once

#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <optional>
#include <string>

namespace sorvel {

struct InstalledApplication {
    FileURL url;
    std::string name;
    std::optional<std::string> bundleID;
    FileIdentity identity;

    bool operator==(const InstalledApplication&) const = default;
};

}  // namespace sorvel
