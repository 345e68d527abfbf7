/*
 * Filters an event's properties against one table, so that a property survives if its key belongs
 * to that event and its value has the kind and range the key accepts. keysOf holds the table, and
 * requiredProperties and allowedProperties read their sets from it. isValidProperty judges one
 * pair, validProperties applies it to a whole map, and outgoingProperties adds the fixed keys
 * last. No state is kept between calls. A new key has to be entered in keysOf and also in the
 * place that decides its kind: numberKeys, flagKeys or isValidText.
 */
#include "TelemetrySchema.h"

#include "SorvelApp/Telemetry/Logic/SorvelFeature.h"
#include "SorvelApp/Telemetry/Logic/SorvelOperation.h"
#include "SorvelApp/Telemetry/Logic/TelemetryAction.h"
#include "SorvelApp/Telemetry/Logic/TelemetryOperationStatus.h"
#include "platform/PlatformInfo.h"
#include "platform/Uuid.h"

#include <algorithm>
#include <array>
#include <vector>

namespace sorvel::TelemetrySchema {

namespace {

constexpr std::array<std::string_view, 10> numberKeys{
    "duration_ms",     "action_count",  "result_count",  "selected_count", "unreadable_count",
    "requested_count", "deleted_count", "blocked_count", "failed_count",   "unconfirmed_count"};
constexpr std::array<std::string_view, 4> flagKeys{"all_deleted", "enabled", "compatible", "verification"};

// The views point at string literals, so they stay valid after an EventKeys is destroyed.
// requiredProperties and allowedProperties rely on that when they return sets built from a local
// one.
struct EventKeys {
    std::vector<std::string_view> required;
    std::vector<std::string_view> further;
};

EventKeys keysOf(TelemetryEvent event) {
    switch (event) {
    case TelemetryEvent::appLaunched: return {{}, {"architecture"}};
    case TelemetryEvent::onboardingCompleted: return {{}, {"route"}};
    case TelemetryEvent::sectionOpened: return {{"section"}, {}};
    case TelemetryEvent::homeScanStarted: return {{}, {}};
    case TelemetryEvent::homeScanCancelled: return {{}, {}};
    case TelemetryEvent::cleanupCompleted:
        return {{"requested_count", "deleted_count", "all_deleted"},
                {"blocked_count", "failed_count", "unconfirmed_count"}};
    case TelemetryEvent::sectionExited: return {{"section", "duration_ms", "action_count", "reason"}, {}};
    case TelemetryEvent::featureAction:
        return {{"feature", "action"}, {"result_count", "selected_count", "enabled", "compatible"}};
    case TelemetryEvent::operationStarted: return {{"feature", "operation", "operation_id"}, {}};
    case TelemetryEvent::operationFinished:
        return {{"feature", "operation", "operation_id", "status", "duration_ms"},
                {"result_count", "unreadable_count"}};
    case TelemetryEvent::analyticsConnectionTest: return {{}, {"verification"}};
    }
    // A value that no case lists ends here with no allowed keys: its properties are all dropped,
    // but the event itself still passes validation.
    return {{}, {}};
}

template <typename List>
bool contains(const List& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Number and flag keys fall through to the final false, so the text "true" for "enabled" is
// rejected and not converted.
bool isValidText(std::string_view key, std::string_view text) {
    if (key == "feature" || key == "section") return sorvelFeature(text).has_value();
    if (key == "action") return telemetryAction(text).has_value();
    if (key == "operation") return sorvelOperation(text).has_value();
    if (key == "operation_id") return Uuid::parse(text).has_value();
    if (key == "status") return telemetryOperationStatus(text).has_value();
    if (key == "reason") return contains(std::array<std::string_view, 3>{"navigation", "focus_lost", "closed"}, text);
    if (key == "architecture") return contains(std::array<std::string_view, 3>{"arm64", "x86_64", "other"}, text);
    if (key == "route") return contains(std::array<std::string_view, 2>{"start_scan", "explore"}, text);
    return false;
}

}  // namespace

std::string_view eventName(TelemetryEvent event) { return rawValue(event); }

std::set<std::string_view> requiredProperties(TelemetryEvent event) {
    const EventKeys keys = keysOf(event);
    return {keys.required.begin(), keys.required.end()};
}

std::set<std::string_view> allowedProperties(TelemetryEvent event) {
    const EventKeys keys = keysOf(event);
    std::set<std::string_view> allowed(keys.required.begin(), keys.required.end());
    allowed.insert(keys.further.begin(), keys.further.end());
    return allowed;
}

bool isValidProperty(std::string_view key, const SorvelTelemetryProperty& value, TelemetryEvent event) {
    // The kind checks below know nothing of events. Without this line "result_count" would pass
    // for homeScanStarted, which allows no keys.
    if (!allowedProperties(event).contains(key)) return false;
    // A number is settled here and never tried as another kind; zero passes, -1 does not.
    if (const auto number = value.numberValue()) return *number >= 0 && contains(numberKeys, key);
    if (value.flagValue()) return contains(flagKeys, key);
    if (const std::string* text = value.textValue()) return isValidText(key, *text);
    return false;
}

std::optional<TelemetryProperties> validProperties(TelemetryEvent event, const TelemetryProperties& properties) {
    TelemetryProperties kept;
    for (const auto& [key, value] : properties) {
        if (isValidProperty(key, value, event)) kept.emplace(key, value);
    }
    // Looks in kept, not in the caller's map, so a required key with a rejected value counts as
    // missing. A cleanupCompleted with requested_count -1 is dropped as a whole, while a bad
    // blocked_count costs just that property.
    for (std::string_view key : requiredProperties(event)) {
        if (!kept.contains(key)) return std::nullopt;
    }
    return kept;
}

std::optional<TelemetryProperties> outgoingProperties(TelemetryEvent event, const TelemetryProperties& properties) {
    auto outgoing = validProperties(event, properties);
    if (!outgoing) return std::nullopt;
    outgoing->insert_or_assign(std::string(platformKey),
                               SorvelTelemetryProperty::text(std::string(PlatformInfo::operatingSystem())));
    outgoing->insert_or_assign(std::string(schemaVersionKey), SorvelTelemetryProperty::number(schemaVersion));
    return outgoing;
}

}  // namespace sorvel::TelemetrySchema
