// The cleanup engine's result for one request: where, how it ended, the user's text and the bytes freed.
#pragma once

#include "CleanupStatus.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <string>

namespace sorvel {

struct CleanupEntryOutcome {
    FileURL url;
    CleanupStatus status = CleanupStatus::blocked;
    std::string message;
    std::int64_t bytes = 0;  // freed; 0 for every status but deleted

    bool operator==(const CleanupEntryOutcome&) const = default;
};

}  // namespace sorvel
