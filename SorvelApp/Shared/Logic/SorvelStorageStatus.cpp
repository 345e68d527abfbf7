#include "SorvelApp/Shared/Logic/SorvelStorageStatus.h"

#include "platform/ByteCountFormatter.h"

namespace sorvel {

namespace {

// Its own formatter, made once for the process and never changed, so other screens' settings never reach it.
const ByteCountFormatter& storageStatusByteFormatter() {
    static const ByteCountFormatter formatter;
    return formatter;
}

}  // namespace

std::string SorvelStorageStatus::summary() const {
    const auto& formatter = storageStatusByteFormatter();
    return formatter.string(free) + " free of " + formatter.string(total) + " on " + volumeName;
}

bool isLowSpace(const std::optional<SorvelStorageStatus>& status) {
    return status && status->total > 0 && status->free < lowSpaceThreshold;
}

}  // namespace sorvel
