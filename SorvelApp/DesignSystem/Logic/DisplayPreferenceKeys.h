// The user defaults of the appearance and of reduced motion: the design system follows them, Settings writes them.
#pragma once

#include <string_view>

namespace sorvel {

namespace SorvelAppearance {
inline constexpr std::string_view defaultsKey = "appearance";
}

namespace ReducedMotion {
inline constexpr std::string_view defaultsKey = "reduceAnimations";
}

}  // namespace sorvel
