// How much one storage finding grew or shrank between two comparable deep scans.
#pragma once

#include "platform/FileURL.h"

#include <cstdint>
#include <string>

namespace sorvel {

struct StorageSizeChange {
    FileURL url;
    std::int64_t previousBytes = 0;
    std::int64_t currentBytes = 0;

    const std::string& id() const { return url.path; }
    // Positive when the finding grew.
    std::int64_t delta() const { return currentBytes - previousBytes; }

    bool operator==(const StorageSizeChange&) const = default;
};

}  // namespace sorvel
