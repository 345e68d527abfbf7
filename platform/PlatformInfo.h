// What the running build is: its operating system and processor architecture, fixed when it is compiled.
#pragma once

#include <string_view>

namespace sorvel::PlatformInfo {

// "linux", "macos", "freebsd" or "other".
std::string_view operatingSystem();

// "x86_64" for a 64-bit Intel or AMD build, "arm64" for a 64-bit ARM build, "other" for anything else.
std::string_view architecture();

}  // namespace sorvel::PlatformInfo
