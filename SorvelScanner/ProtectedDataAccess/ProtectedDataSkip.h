// One protected location a scan gave up on: its kind, the location whose read gave up, and why.
#pragma once

#include "ProtectedDataKind.h"
#include "platform/FileURL.h"

#include <string>

namespace sorvel {

struct ProtectedDataSkip {
    ProtectedDataKind kind = ProtectedDataKind::otherAppData;
    FileURL url;
    ProtectedDataSkipReason reason = ProtectedDataSkipReason::permission;

    std::string note() const { return sorvel::note(kind, reason); }

    bool operator==(const ProtectedDataSkip&) const = default;
};

}  // namespace sorvel
