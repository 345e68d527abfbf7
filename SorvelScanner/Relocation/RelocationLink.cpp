#include "RelocationLink.h"

namespace sorvel {

std::string_view rawValue(RelocationLink link) {
    switch (link) {
    case RelocationLink::symlink: return "symlink";
    case RelocationLink::launcher: return "launcher";
    case RelocationLink::none: break;
    }
    return "none";
}

std::optional<RelocationLink> relocationLink(std::string_view raw) {
    if (raw == "symlink") return RelocationLink::symlink;
    if (raw == "launcher") return RelocationLink::launcher;
    if (raw == "none") return RelocationLink::none;
    return std::nullopt;
}

}  // namespace sorvel
