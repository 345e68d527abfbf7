// What the switch installs in place of a moved app: the launcher program and an optional icon.
#pragma once

#include "platform/FileURL.h"

#include <optional>
#include <string>

namespace sorvel {

struct RelocationLauncherSource {
    FileURL executable;  // the launcher program carried in the application bundle
    std::optional<std::string> icon;  // the bytes of an icon file for the launcher bundle

    bool operator==(const RelocationLauncherSource&) const = default;
};

}  // namespace sorvel
