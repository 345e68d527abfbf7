/*
 * Words the security overview from the store's progress and last snapshot. A running check takes
 * precedence in the status line and hides the firewall note, whatever the snapshot or readings
 * hold. The caller passes in the current time, so relative phrases do not depend on a clock read
 * here.
 */
#include "SorvelApp/Vitals/Logic/SecurityOverviewPresenter.h"

#include "platform/DateFormatter.h"
#include "platform/SharedFormatters.h"

namespace sorvel::SecurityOverviewPresenter {

namespace {

std::string title(SecurityControl control) { return std::string(SecurityControls::title(control)); }

}  // namespace

Tone tone(const SecurityCheckPhase& phase) {
    // The status counts only once the phase is finished; before that the tone is pending.
    if (phase.kind != SecurityCheckPhase::Kind::finished) return Tone::pending;
    switch (phase.status) {
    case SecurityStatus::enabled: return Tone::good;
    case SecurityStatus::disabled:
    case SecurityStatus::transitioning:
    case SecurityStatus::custom: return Tone::attention;
    case SecurityStatus::unknown:
    case SecurityStatus::unavailable: return Tone::uncertain;
    }
    // Reached only by a value outside the listed statuses, which then reads as uncertain and not
    // as good.
    return Tone::uncertain;
}

std::string relativeTime(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    // A date after `now` gives a negative count, which the first test below catches.
    const auto seconds = duration_cast<std::chrono::seconds>(now - date).count();
    if (seconds < 60) return "just now";
    const auto ago = [](long long count, const char* unit) {
        return std::to_string(count) + " " + unit + (count == 1 ? "" : "s") + " ago";
    };
    // Whole units only, rounded down: 119 seconds are "1 minute ago", 3599 are "59 minutes ago",
    // and 3600 start the hours.
    if (seconds < 3600) return ago(seconds / 60, "minute");
    if (seconds < 86400) return ago(seconds / 3600, "hour");
    return ago(seconds / 86400, "day");
}

std::string statusLine(const SecurityCheckProgress& progress, const std::optional<SecuritySnapshot>& snapshot,
                       std::chrono::system_clock::time_point now) {
    // Tested before the snapshot, since the previous one is kept during a new check and would
    // otherwise show as the current result.
    if (progress.running) return "Checking your Mac\u2026";
    if (!snapshot) return "Not checked yet";
    return "Checked " + relativeTime(snapshot->checkedAt, now) + " \u00B7 " + std::to_string(snapshot->enabledCount()) +
           " of " + std::to_string(snapshot->readings.size()) + " on";
}

std::string statusTip(const std::optional<SecuritySnapshot>& snapshot) {
    if (!snapshot) return {};
    // The tip gives the full date and time, so unlike the status line it needs no `now`.
    const DateFormatter& formatter = sharedDateTimeFormatter();
    return "Last checked " + formatter.string(snapshot->checkedAt) + ". Settings may have changed since this check.";
}

std::string buttonTitle(const std::optional<SecuritySnapshot>& snapshot) {
    return snapshot ? "Check again" : "Check now";
}

std::string cardStatus(const SecurityCheckPhase& phase, const SecurityReading* reading) {
    switch (phase.kind) {
    case SecurityCheckPhase::Kind::notChecked: return "Not checked yet";
    case SecurityCheckPhase::Kind::checking: return "Checking\u2026";
    case SecurityCheckPhase::Kind::finished: break;
    }
    // A finished phase can come without a reading; the card then reads as unchecked instead of
    // following a null pointer.
    return reading ? std::string(reading->summary()) : "Not checked yet";
}

bool showsFirewallNote(const SecurityCheckProgress& progress) {
    if (progress.running) return false;
    const SecurityReading* firewall = progress.reading(SecurityControl::firewall);
    // No firewall reading means no note, and neither does any status but disabled: an unknown
    // state must not be shown as off.
    return firewall && firewall->status == SecurityStatus::disabled;
}

std::string settingsMessage(bool opened, SecurityControl control) {
    // A successful hand-off does not prove that the right pane came up, so this text also names
    // the search as a way there.
    if (opened)
        return "In System Settings, confirm " + title(control) +
               ". If the pane did not open, use Settings search. Return here and check again after any changes.";
    return "System Settings could not be opened. Open it from the Apple menu and search for " + title(control) + ".";
}

std::optional<std::string> guidanceMessage(bool opened) {
    if (opened) return std::nullopt;
    return "Apple\u2019s guidance could not be opened. Check your default browser.";
}

}  // namespace sorvel::SecurityOverviewPresenter
