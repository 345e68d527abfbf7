#include "RelocationKind.h"

namespace sorvel {

std::string_view rawValue(RelocationKind kind) { return kind == RelocationKind::app ? "app" : "folder"; }

std::optional<RelocationKind> relocationKind(std::string_view raw) {
    if (raw == "folder") return RelocationKind::folder;
    if (raw == "app") return RelocationKind::app;
    return std::nullopt;
}

}  // namespace sorvel
