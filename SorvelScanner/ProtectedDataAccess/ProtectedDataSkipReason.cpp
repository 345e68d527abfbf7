#include "ProtectedDataSkipReason.h"

#include <nlohmann/json.hpp>

#include <string>

namespace sorvel {

std::string_view rawValue(ProtectedDataSkipReason reason) {
    return reason == ProtectedDataSkipReason::slow ? "slow" : "permission";
}

std::optional<ProtectedDataSkipReason> protectedDataSkipReason(std::string_view raw) {
    if (raw == "permission") return ProtectedDataSkipReason::permission;
    if (raw == "slow") return ProtectedDataSkipReason::slow;
    return std::nullopt;
}

void to_json(nlohmann::json& json, ProtectedDataSkipReason reason) { json = std::string(rawValue(reason)); }

void from_json(const nlohmann::json& json, ProtectedDataSkipReason& reason) {
    auto parsed = protectedDataSkipReason(json.get<std::string>());
    if (!parsed) throw nlohmann::json::other_error::create(501, "unknown skip reason", &json);
    reason = *parsed;
}

}  // namespace sorvel
