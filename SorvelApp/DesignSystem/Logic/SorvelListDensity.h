// The user's spacing of file rows: the user default "density", "comfortable" (the default) or "compact".
#pragma once

#include <string_view>

namespace sorvel::ListDensity {

inline constexpr std::string_view defaultsKey = "density";
inline constexpr std::string_view comfortable = "comfortable";
inline constexpr std::string_view compact = "compact";

}  // namespace sorvel::ListDensity
