// Whether the user granted the application Full Disk Access, as far as the probe could tell.
#pragma once

#include <optional>
#include <string_view>

namespace sorvel {

enum class FullDiskAccessStatus { granted, notGranted, unknown };

// Raw values are the case names.
std::string_view rawValue(FullDiskAccessStatus status);
// Exactly "granted", "notGranted" or "unknown"; nothing for any other text.
std::optional<FullDiskAccessStatus> fullDiskAccessStatus(std::string_view rawValue);

}  // namespace sorvel
