// The kinds of privacy-protected home data, the folders of each and every text shown about a skipped one.
#pragma once

#include "ProtectedDataSkipReason.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sorvel {

// The order is significant: classification and listings of skips follow it.
enum class ProtectedDataKind { otherAppData, desktop, documents, downloads, iCloudDrive, photosLibrary, mediaLibrary };

inline constexpr std::array<ProtectedDataKind, 7> allProtectedDataKinds = {
    ProtectedDataKind::otherAppData, ProtectedDataKind::desktop,     ProtectedDataKind::documents,
    ProtectedDataKind::downloads,    ProtectedDataKind::iCloudDrive, ProtectedDataKind::photosLibrary,
    ProtectedDataKind::mediaLibrary,
};

std::string_view rawValue(ProtectedDataKind kind);
// Exactly the seven raw values, case-sensitive.
std::optional<ProtectedDataKind> protectedDataKind(std::string_view raw);

// Folders of the kind relative to the home folder; the first is its representative folder.
std::span<const std::string_view> relativePaths(ProtectedDataKind kind);
std::string_view subjectText(ProtectedDataKind kind);

// The permission text of the kind.
std::string note(ProtectedDataKind kind);
// The slow text for `slow`, the permission text for `permission`.
std::string note(ProtectedDataKind kind, ProtectedDataSkipReason reason);

// The kind of the location at `path` below the home folder `home` (a trailing "/" is ignored), if protected.
// Paths compare in their NFC form with case kept; a container root itself is not protected.
std::optional<ProtectedDataKind> classifyProtectedLocation(std::string_view path, std::string_view home);

void to_json(nlohmann::json& json, ProtectedDataKind kind);
void from_json(const nlohmann::json& json, ProtectedDataKind& kind);  // throws on unknown text

}  // namespace sorvel
