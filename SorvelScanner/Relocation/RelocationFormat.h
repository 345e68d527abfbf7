// The file system of the drive a move goes to; it decides how strictly the copy is verified.
#pragma once

#include <optional>
#include <string_view>

namespace sorvel {

enum class RelocationFormat { apfs, hfs, exfat };

std::string_view rawValue(RelocationFormat format);
std::optional<RelocationFormat> relocationFormat(std::string_view raw);

// "APFS", "Mac OS Extended", "exFAT".
std::string_view displayName(RelocationFormat format);
// Whether the format keeps the Mac's own file metadata (exFAT does not).
bool preservesMacMetadata(RelocationFormat format);

}  // namespace sorvel
