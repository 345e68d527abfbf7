/*
 * Converts a queued event to and from its JSON object. Both directions must use the same four
 * keys, or events written earlier can no longer be read.
 */
#include "QueuedTelemetryEvent.h"

#include <nlohmann/json.hpp>

namespace sorvel {

void to_json(nlohmann::json& json, const QueuedTelemetryEvent& event) {
    json = nlohmann::json{{"event", event.event},
                          {"insert_id", event.insertID.uuidString()},
                          {"time", event.time},
                          {"properties", event.properties}};
}

void from_json(const nlohmann::json& json, QueuedTelemetryEvent& event) {
    const auto insertID = Uuid::parse(json.at("insert_id").get<std::string>());
    // Thrown as a json exception so that callers catch a malformed identifier the same way as a
    // missing key.
    if (!insertID) throw nlohmann::json::other_error::create(501, "insert_id is not a UUID", &json);
    event.insertID = *insertID;
    event.event = json.at("event").get<std::string>();
    event.time = json.at("time").get<std::int64_t>();
    event.properties = json.at("properties").get<TelemetryProperties>();
}

}  // namespace sorvel
