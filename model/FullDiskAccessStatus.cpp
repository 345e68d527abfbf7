#include "FullDiskAccessStatus.h"

namespace sorvel {

std::string_view rawValue(FullDiskAccessStatus status) {
    switch (status) {
    case FullDiskAccessStatus::granted: return "granted";
    case FullDiskAccessStatus::notGranted: return "notGranted";
    case FullDiskAccessStatus::unknown: break;
    }
    return "unknown";
}

std::optional<FullDiskAccessStatus> fullDiskAccessStatus(std::string_view rawValue) {
    for (auto status : {FullDiskAccessStatus::granted, FullDiskAccessStatus::notGranted, FullDiskAccessStatus::unknown})
        if (sorvel::rawValue(status) == rawValue) return status;
    return std::nullopt;
}

}  // namespace sorvel
