#include "PlatformInfo.h"

namespace sorvel::PlatformInfo {

std::string_view operatingSystem() {
#if defined(__linux__)
    return "linux";
#elif defined(__APPLE__)
    return "macos";
#elif defined(__FreeBSD__)
    return "freebsd";
#else
    return "other";
#endif
}

std::string_view architecture() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "arm64";
#else
    return "other";
#endif
}

}  // namespace sorvel::PlatformInfo
