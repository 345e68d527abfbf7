#include "StatInfo.h"

#include <limits>

namespace sorvel {

StatInfo StatInfo::from(const StatxRecord& record) {
    StatInfo info;
    info.identity = FileIdentity::fromStatx(record);
    constexpr uint64_t int64Max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    info.logicalSize = static_cast<int64_t>(record.size > int64Max ? int64Max : record.size);
    info.physicalSize = static_cast<int64_t>(record.blocks > int64Max / 512 ? int64Max : record.blocks * 512);
    info.isMountRoot = record.isMountRoot();
    info.mountID = record.mountID.value_or(0);
    return info;
}

}  // namespace sorvel
