// Which scan made a junk result: the quick junk scan or the deep storage scan.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

enum class JunkScanMode { quick, deep };

namespace JunkScanModes {
inline constexpr std::array<JunkScanMode, 2> allCases{JunkScanMode::quick, JunkScanMode::deep};
}

// "quick" or "deep"; also the identifier.
std::string_view rawValue(JunkScanMode mode);
// "Quick scan" or "Deep scan".
std::string_view title(JunkScanMode mode);
// Exactly one of the raw values; nothing for any other text.
std::optional<JunkScanMode> junkScanMode(std::string_view raw);

void to_json(nlohmann::json& json, JunkScanMode mode);
void from_json(const nlohmann::json& json, JunkScanMode& mode);  // throws on any other text

}  // namespace sorvel
