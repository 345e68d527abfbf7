// What a move leaves at the item's old place: a symbolic link, a launcher app, or nothing.
#pragma once

#include <optional>
#include <string_view>

namespace sorvel {

enum class RelocationLink { symlink, launcher, none };

std::string_view rawValue(RelocationLink link);
std::optional<RelocationLink> relocationLink(std::string_view raw);

}  // namespace sorvel
