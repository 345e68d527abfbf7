// The closed vocabulary of usage analytics: which property keys each event requires and allows, and
// which values each key accepts. Nothing outside it ever reaches the analytics client.
#pragma once

#include "SorvelApp/Telemetry/Logic/SorvelTelemetryProperty.h"
#include "SorvelApp/Telemetry/Logic/TelemetryEvent.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>

namespace sorvel::TelemetrySchema {

inline constexpr std::int64_t schemaVersion = 3;
// Added to every event after validation; allowed for no event, so a caller can never supply them.
inline constexpr std::string_view platformKey = "platform";
inline constexpr std::string_view schemaVersionKey = "schema_version";

// The name the event is sent under.
std::string_view eventName(TelemetryEvent event);

// The keys that must be present after validation (empty for the events without any).
std::set<std::string_view> requiredProperties(TelemetryEvent event);
// The required keys and the further allowed ones.
std::set<std::string_view> allowedProperties(TelemetryEvent event);

// Whether the key is allowed for the event and the value is of the key's kind and among its accepted values.
bool isValidProperty(std::string_view key, const SorvelTelemetryProperty& value, TelemetryEvent event);

// The properties that pass isValidProperty, or nothing when a required key is then missing (the whole
// event is dropped).
std::optional<TelemetryProperties> validProperties(TelemetryEvent event, const TelemetryProperties& properties);

// What is handed to the analytics client: validProperties plus "platform" (the operating system this
// build runs on) and "schema_version"; nothing when the event is dropped.
std::optional<TelemetryProperties> outgoingProperties(TelemetryEvent event, const TelemetryProperties& properties);

}  // namespace sorvel::TelemetrySchema
