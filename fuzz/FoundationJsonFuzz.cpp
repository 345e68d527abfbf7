// Foundation JSON text: decoding fails only with DecodingError, and what decodes encodes and decodes again.
#include "platform/FoundationJson.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sorvel;
    FoundationJson::Json json;
    try {
        json = FoundationJson::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const DecodingError&) {
        return 0;
    }
    FoundationJson::decode(FoundationJson::encode(json));
    return 0;
}
