// Whether a move is of an application bundle or of a plain folder.
#pragma once

#include <optional>
#include <string_view>

namespace sorvel {

enum class RelocationKind { folder, app };

std::string_view rawValue(RelocationKind kind);
std::optional<RelocationKind> relocationKind(std::string_view raw);

}  // namespace sorvel
