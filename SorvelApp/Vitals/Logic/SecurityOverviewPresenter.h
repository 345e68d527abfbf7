// What the security overview shows for the store's state: the status line and its tooltip, the check button, each
// card's tone and text, the firewall note and the messages after a hand-off.
#pragma once

#include "vitals/SecurityReading.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::SecurityOverviewPresenter {

// The view gives each tone its colours.
enum class Tone { pending, good, attention, uncertain };

Tone tone(const SecurityCheckPhase& phase);

inline constexpr std::string_view note = "Read-only. Sorvel looks but never changes these settings.";
inline constexpr std::string_view checkHint =
    "Reads FileVault, firewall, Gatekeeper and System Integrity Protection without changing them.";
inline constexpr std::string_view firewallNote =
    "The firewall is off. Turn it on in System Settings \u203A Network \u203A Firewall.";

// "Checking your Mac…", "Not checked yet", or "Checked <when> · <on> of <all> on".
std::string statusLine(const SecurityCheckProgress& progress, const std::optional<SecuritySnapshot>& snapshot,
                       std::chrono::system_clock::time_point now);
// "just now" under a minute (a future date included), else a relative phrase.
std::string relativeTime(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now);
// Empty without a snapshot.
std::string statusTip(const std::optional<SecuritySnapshot>& snapshot);
std::string buttonTitle(const std::optional<SecuritySnapshot>& snapshot);
std::string cardStatus(const SecurityCheckPhase& phase, const SecurityReading* reading);
bool showsFirewallNote(const SecurityCheckProgress& progress);
std::string settingsMessage(bool opened, SecurityControl control);
// None when the page opened.
std::optional<std::string> guidanceMessage(bool opened);

}  // namespace sorvel::SecurityOverviewPresenter
