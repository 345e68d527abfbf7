// How the relocation screens name things in their texts: names between typographic quotation marks, sizes in
// the app's byte format.
#pragma once

#include "SorvelScanner/RelocationEngine/RelocationText.h"
#include "platform/SharedFormatters.h"

#include <cstdint>
#include <string>

namespace sorvel::RelocationWording {

inline std::string quoted(const std::string& name) { return quotedText("", name, ""); }
inline std::string bytes(std::int64_t count) { return sharedByteCountFormatter().string(count); }

}  // namespace sorvel::RelocationWording
