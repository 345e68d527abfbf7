// The free and total space of one volume with its name, and the one test of "low" the menu bar and its panel share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sorvel {

struct SorvelStorageStatus {
    std::string volumeName;
    std::int64_t total = 0;
    std::int64_t free = 0;
    // Inside the machine or not; absent where the system does not say.
    std::optional<bool> internalVolume = std::nullopt;

    // "120 GB free of 500 GB on Macintosh HD".
    std::string summary() const;
    bool operator==(const SorvelStorageStatus&) const = default;
};

// Below 15 GB (decimal) free on a volume whose size is known.
inline constexpr std::int64_t lowSpaceThreshold = 15'000'000'000;
bool isLowSpace(const std::optional<SorvelStorageStatus>& status);

}  // namespace sorvel
