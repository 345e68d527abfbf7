// Foreign property lists (bundles' Info.plist, user defaults): parsing never crashes, and what parses can be
// written as XML, the form the user defaults store, and read back.
#include "platform/PropertyListValue.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using sorvel::PropertyListValue;
    const auto value = PropertyListValue::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    value->serialized(PropertyListValue::Format::binary);
    if (!PropertyListValue::parse(value->serialized(PropertyListValue::Format::xml))) std::abort();
    return 0;
}
