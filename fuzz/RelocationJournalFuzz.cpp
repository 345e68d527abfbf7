// Stored relocation journals of either version: a bad one is refused with the decoder's errors, and one that
// decodes is stored again in the same canonical bytes after another decode.
#include "SorvelScanner/Relocation/Relocation.h"
#include "platform/SorvelError.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace sorvel;
    std::string text;
    try {
        text = Relocation::encoded(Relocation::decoded(std::string_view(reinterpret_cast<const char*>(data), size)));
    } catch (const SorvelError&) {
        return 0;
    }
    if (Relocation::encoded(Relocation::decoded(text)) != text) std::abort();
    return 0;
}
