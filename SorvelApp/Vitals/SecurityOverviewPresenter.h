// What the security overview shows for the store's state: the status line and its tooltip, the check button, each
// card's tone and text, the firewall note and the messages after a hand-off.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"
#include "vitals/SecurityReading.h"

#include <QtCore/QString>

#include <chrono>
#include <optional>

namespace sorvel::SecurityOverviewPresenter {

enum class Tone { pending, good, attention, uncertain };

Tone tone(const SecurityCheckPhase& phase);

// A card's fill (clear when none), its 1-point border and its status text's colour.
struct ToneColors {
    std::optional<DynamicColor> fill;
    DynamicColor border;
    DynamicColor text;
    bool operator==(const ToneColors&) const = default;
};
ToneColors colors(Tone tone);
// The ring of a control not checked yet.
inline constexpr DynamicColor notCheckedRing{{0xCFCBE9}, {0x5A5280}};

inline const QString note = QStringLiteral("Read-only. Sorvel looks but never changes these settings.");
inline const QString checkHint =
    QStringLiteral("Reads FileVault, firewall, Gatekeeper and System Integrity Protection without changing them.");
inline const QString firewallNote =
    QStringLiteral("The firewall is off. Turn it on in System Settings \u203A Network \u203A Firewall.");

// "Checking your Mac…", "Not checked yet", or "Checked <when> · <on> of <all> on".
QString statusLine(const SecurityCheckProgress& progress, const std::optional<SecuritySnapshot>& snapshot,
                   std::chrono::system_clock::time_point now);
// "just now" under a minute (a future date included), else a relative phrase.
QString relativeTime(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now);
// Empty without a snapshot.
QString statusTip(const std::optional<SecuritySnapshot>& snapshot);
QString buttonTitle(const std::optional<SecuritySnapshot>& snapshot);
QString cardStatus(const SecurityCheckPhase& phase, const SecurityReading* reading);
bool showsFirewallNote(const SecurityCheckProgress& progress);
QString settingsMessage(bool opened, SecurityControl control);
// None when the page opened.
std::optional<QString> guidanceMessage(bool opened);

}  // namespace sorvel::SecurityOverviewPresenter
