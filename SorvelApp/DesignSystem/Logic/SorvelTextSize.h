// The user's text size: three steps stored in the user default "textSize", each a scale for body text.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel {

enum class SorvelTextSize { standard, large, larger };

namespace TextSize {

inline constexpr std::array<SorvelTextSize, 3> allCases{SorvelTextSize::standard, SorvelTextSize::large,
                                                        SorvelTextSize::larger};
inline constexpr std::string_view defaultsKey = "textSize";

// The stored string and the identifier.
std::string_view rawValue(SorvelTextSize size);
// Exact, case-sensitive match of one of the three values.
std::optional<SorvelTextSize> fromRawValue(std::string_view value);
double scale(SorvelTextSize size);
// The scale for whatever "textSize" holds: missing or unknown values give 1.0.
double scaleForStoredValue(const std::optional<std::string>& stored);

}  // namespace TextSize

}  // namespace sorvel
