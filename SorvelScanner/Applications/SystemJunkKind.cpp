/*
 * Converts junk kinds to text and back; kindFromRawValue compares against rawValue, so both
 * directions share one spelling.
 */
#include "SystemJunkKind.h"

namespace sorvel::SystemJunk {

std::string_view rawValue(Kind kind) {
    switch (kind) {
    case Kind::cache: return "cache";
    case Kind::log: return "log";
    case Kind::leftover: return "leftover";
    }
    return "cache";
}

std::optional<Kind> kindFromRawValue(std::string_view text) {
    // A new Kind must join this list, or its text reads back as nothing.
    for (Kind kind : {Kind::cache, Kind::log, Kind::leftover})
        if (rawValue(kind) == text) return kind;
    return std::nullopt;
}

}  // namespace sorvel::SystemJunk
