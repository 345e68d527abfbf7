// A storage folder declared by a tool's own settings.
#pragma once

#include "platform/FileURL.h"

namespace sorvel {

struct ConfiguredStorageLocation {
    FileURL url;

    bool operator==(const ConfiguredStorageLocation&) const = default;
};

}  // namespace sorvel
