// One root-owned candidate under the system library, found for review.
#pragma once

#include "SystemJunkKind.h"
#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <string>

namespace sorvel {

struct SystemJunkItem {
    FileURL url;  // directly inside one of the searched folders
    SystemJunk::Kind kind = SystemJunk::Kind::cache;
    FileIdentity identity;  // when it was found; removal compares against it
    std::string owner;  // the name shown as its owner

    const std::string& id() const { return url.path; }

    bool operator==(const SystemJunkItem&) const = default;
};

}  // namespace sorvel
