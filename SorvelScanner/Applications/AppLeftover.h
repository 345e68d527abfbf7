// One item a removed app left in the user's Library.
#pragma once

#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <string>

namespace sorvel {

struct AppLeftover {
    FileURL url;
    std::string bundleID;  // its name without the location's suffix
    std::string location;  // the Library folder it was found in, as the locations table names it
    FileIdentity identity;  // when it was found; removal compares against it

    const std::string& id() const { return url.path; }

    bool operator==(const AppLeftover&) const = default;
};

}  // namespace sorvel
