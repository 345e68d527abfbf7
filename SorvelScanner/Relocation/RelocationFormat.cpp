#include "RelocationFormat.h"

namespace sorvel {

std::string_view rawValue(RelocationFormat format) {
    switch (format) {
    case RelocationFormat::apfs: return "apfs";
    case RelocationFormat::hfs: return "hfs";
    case RelocationFormat::exfat: break;
    }
    return "exfat";
}

std::optional<RelocationFormat> relocationFormat(std::string_view raw) {
    if (raw == "apfs") return RelocationFormat::apfs;
    if (raw == "hfs") return RelocationFormat::hfs;
    if (raw == "exfat") return RelocationFormat::exfat;
    return std::nullopt;
}

std::string_view displayName(RelocationFormat format) {
    switch (format) {
    case RelocationFormat::apfs: return "APFS";
    case RelocationFormat::hfs: return "Mac OS Extended";
    case RelocationFormat::exfat: break;
    }
    return "exFAT";
}

bool preservesMacMetadata(RelocationFormat format) { return format != RelocationFormat::exfat; }

}  // namespace sorvel
