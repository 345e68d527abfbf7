// The value of one usage-event property: a text, a signed 64-bit number or a flag.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace sorvel {

struct SorvelTelemetryProperty {
    std::variant<std::string, std::int64_t, bool> value;

    static SorvelTelemetryProperty text(std::string value);
    static SorvelTelemetryProperty number(std::int64_t value);
    static SorvelTelemetryProperty flag(bool value);

    // The value when it is of that case, else nothing.
    const std::string* textValue() const;
    std::optional<std::int64_t> numberValue() const;
    std::optional<bool> flagValue() const;

    bool operator==(const SorvelTelemetryProperty&) const = default;
};

// An event's properties, one value per key.
using TelemetryProperties = std::map<std::string, SorvelTelemetryProperty, std::less<>>;

// A JSON string, integer or boolean; reading anything else throws nlohmann::json::type_error.
void to_json(nlohmann::json& json, const SorvelTelemetryProperty& property);
void from_json(const nlohmann::json& json, SorvelTelemetryProperty& property);

}  // namespace sorvel
