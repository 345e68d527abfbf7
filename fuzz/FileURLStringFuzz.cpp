// "file://" strings from stored records: what parses names a path without NUL and survives a round trip.
#include "platform/FileURLString.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sorvel;
    const auto url = FileURLString::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!url) return 0;
    if (url->path.empty() || url->path.front() != '/' || url->path.find('\0') != std::string::npos) std::abort();
    if (FileURLString::parse(FileURLString::absoluteString(*url)) != url) std::abort();
    return 0;
}
