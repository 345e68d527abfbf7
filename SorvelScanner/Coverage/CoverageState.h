// How completely a scan read one place it was asked to look at.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>

namespace sorvel {

enum class CoverageState { measured, partial, excluded, unavailable, unsupported };

std::string_view rawValue(CoverageState state);
std::optional<CoverageState> coverageState(std::string_view raw);

void to_json(nlohmann::json& json, CoverageState state);
void from_json(const nlohmann::json& json, CoverageState& state);  // throws on unknown text

}  // namespace sorvel
