/*
 * Turns statuses into the words a user sees and answers questions about finished or running
 * checks. Status texts are converted both ways through one switch, so the reverse lookup cannot
 * drift from it. A control's phase is worked out from the readings gathered so far, with the
 * control being read as the fallback.
 */
#include "SecurityReading.h"

#include <algorithm>

namespace sorvel {

namespace SecurityStatuses {

namespace {
// The statuses the reverse lookup tries; one added to the enum but left out here would not be
// found by its text.
constexpr SecurityStatus all[] = {SecurityStatus::enabled, SecurityStatus::disabled, SecurityStatus::transitioning,
                                  SecurityStatus::custom,  SecurityStatus::unknown,  SecurityStatus::unavailable};
}

std::string_view rawValue(SecurityStatus status) {
    switch (status) {
    case SecurityStatus::enabled: return "On";
    case SecurityStatus::disabled: return "Off";
    case SecurityStatus::transitioning: return "Changing";
    case SecurityStatus::custom: return "Custom";
    case SecurityStatus::unknown: return "Unknown";
    case SecurityStatus::unavailable: return "Unavailable";
    }
    return {};
}

std::optional<SecurityStatus> fromRawValue(std::string_view raw) {
    for (const SecurityStatus status : all) {
        if (rawValue(status) == raw) return status;
    }
    return std::nullopt;
}

}  // namespace SecurityStatuses

std::string_view SecurityReading::summary() const {
    switch (status) {
    case SecurityStatus::enabled:
        if (control == SecurityControl::fileVault) return "On · startup disk encrypted";
        if (control == SecurityControl::gatekeeper) return "On · checks downloaded apps";
        return "On";
    case SecurityStatus::disabled: return "Off";
    case SecurityStatus::transitioning: return "Changing · see System Settings";
    case SecurityStatus::custom: return "Custom configuration";
    case SecurityStatus::unknown: return "Not recognised · confirm in macOS";
    case SecurityStatus::unavailable: return "Couldn’t be read · confirm in macOS";
    }
    return {};
}

int SecuritySnapshot::enabledCount() const {
    return static_cast<int>(std::count_if(readings.begin(), readings.end(), [](const SecurityReading& reading) {
        return reading.status == SecurityStatus::enabled;
    }));
}

// The pointer leads into `readings`, so adding to or clearing that vector can leave it dangling.
// Null means the control has no reading yet.
const SecurityReading* SecurityCheckProgress::reading(SecurityControl control) const {
    const auto found = std::find_if(readings.begin(), readings.end(),
                                    [&](const SecurityReading& reading) { return reading.control == control; });
    return found == readings.end() ? nullptr : &*found;
}

SecurityCheckPhase SecurityCheckProgress::phase(SecurityControl control) const {
    // A reading wins over `current`. While running on the firewall with FileVault already read as
    // on, FileVault is finished, the firewall is checking and Gatekeeper is not checked.
    if (const SecurityReading* found = reading(control)) return SecurityCheckPhase::finished(found->status);
    if (running && (!current || *current == control)) return SecurityCheckPhase::checking();
    return SecurityCheckPhase::notChecked();
}

}  // namespace sorvel
