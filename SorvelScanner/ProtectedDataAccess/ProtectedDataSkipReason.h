// Why a protected location was given up: a consent dialog was (or may have been) waiting, or it was just slow.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string_view>

namespace sorvel {

enum class ProtectedDataSkipReason { permission, slow };

std::string_view rawValue(ProtectedDataSkipReason reason);
std::optional<ProtectedDataSkipReason> protectedDataSkipReason(std::string_view raw);

void to_json(nlohmann::json& json, ProtectedDataSkipReason reason);
void from_json(const nlohmann::json& json, ProtectedDataSkipReason& reason);  // throws on unknown text

}  // namespace sorvel
