// /proc/self/mountinfo text, as the kernel might write it for any mount point name.
#include "platform/VolumeIdentity.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sorvel;
    const auto mounts = VolumeIdentity::parseMountInfo(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!mounts.empty()) VolumeIdentity::mountOf(mounts.back().device, mounts.front().mountID, mounts);
    return 0;
}
