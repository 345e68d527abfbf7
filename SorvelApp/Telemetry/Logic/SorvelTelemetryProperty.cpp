/*
 * Wraps a text, a 64-bit integer or a flag in one variant and moves it to and from plain JSON. No
 * type tag is written: the JSON type alone tells from_json() which factory to call.
 */
#include "SorvelTelemetryProperty.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace sorvel {

SorvelTelemetryProperty SorvelTelemetryProperty::text(std::string value) { return {std::move(value)}; }
SorvelTelemetryProperty SorvelTelemetryProperty::number(std::int64_t value) { return {value}; }
SorvelTelemetryProperty SorvelTelemetryProperty::flag(bool value) { return {value}; }

// Points into this property, so it holds only while the property lives and is not reassigned.
const std::string* SorvelTelemetryProperty::textValue() const { return std::get_if<std::string>(&value); }

std::optional<std::int64_t> SorvelTelemetryProperty::numberValue() const {
    if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
    return std::nullopt;
}

std::optional<bool> SorvelTelemetryProperty::flagValue() const {
    if (const auto* flag = std::get_if<bool>(&value)) return *flag;
    return std::nullopt;
}

void to_json(nlohmann::json& json, const SorvelTelemetryProperty& property) {
    std::visit([&json](const auto& value) { json = value; }, property.value);
}

void from_json(const nlohmann::json& json, SorvelTelemetryProperty& property) {
    if (json.is_string()) {
        property = SorvelTelemetryProperty::text(json.get<std::string>());
    } else if (json.is_boolean()) {
        property = SorvelTelemetryProperty::flag(json.get<bool>());
    } else if (json.is_number_integer() &&
               (!json.is_number_unsigned() ||
                json.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))) {
        // The unsigned check above keeps large values from wrapping: 9223372036854775807 is
        // accepted, 9223372036854775808 goes to the throw.
        property = SorvelTelemetryProperty::number(json.get<std::int64_t>());
    } else {
        // Also reached by null, arrays, objects and floating-point numbers, even 1.0; the property
        // keeps its earlier value.
        throw nlohmann::json::type_error::create(302, "a telemetry property is a string, an integer or a boolean",
                                                 &json);
    }
}

}  // namespace sorvel
