#include "CoverageState.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>

namespace sorvel {

namespace {
constexpr std::array<std::string_view, 5> rawValues = {"measured", "partial", "excluded", "unavailable", "unsupported"};
}

std::string_view rawValue(CoverageState state) { return rawValues[static_cast<size_t>(state)]; }

std::optional<CoverageState> coverageState(std::string_view raw) {
    for (size_t i = 0; i < rawValues.size(); ++i)
        if (rawValues[i] == raw) return static_cast<CoverageState>(i);
    return std::nullopt;
}

void to_json(nlohmann::json& json, CoverageState state) { json = std::string(rawValue(state)); }

void from_json(const nlohmann::json& json, CoverageState& state) {
    auto parsed = coverageState(json.get<std::string>());
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown coverage state", &json);
    state = *parsed;
}

}  // namespace sorvel
