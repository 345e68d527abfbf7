// One validated usage event waiting in the analytics queue.
#pragma once

#include "SorvelApp/Telemetry/Logic/SorvelTelemetryProperty.h"
#include "platform/Uuid.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>

namespace sorvel {

struct QueuedTelemetryEvent {
    Uuid insertID;  // lets the receiver drop a batch it already has when an upload is retried
    std::string event;  // the event's name
    TelemetryProperties properties;
    std::int64_t time = 0;  // seconds since 1970-01-01 UTC, when it was queued

    bool operator==(const QueuedTelemetryEvent&) const = default;
};

// {"event": ..., "insert_id": ..., "time": ..., "properties": {...}}; reading throws nlohmann::json::exception
// for anything else.
void to_json(nlohmann::json& json, const QueuedTelemetryEvent& event);
void from_json(const nlohmann::json& json, QueuedTelemetryEvent& event);

}  // namespace sorvel
