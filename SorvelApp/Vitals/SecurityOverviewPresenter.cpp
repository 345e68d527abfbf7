/*
 * Turns check progress and snapshots into the words, tones and colours of the security overview,
 * with no state but one cached date formatter. A phase is first reduced to a tone, which then
 * selects the colours. Progress decides what is shown during a check, and the snapshot what is
 * said about the last finished one. The current time is passed in, so the same arguments give the
 * same relative text.
 */
#include "SorvelApp/Vitals/SecurityOverviewPresenter.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "platform/DateFormatter.h"

namespace sorvel::SecurityOverviewPresenter {

namespace {

QString title(SecurityControl control) { return QString::fromUtf8(SecurityControls::title(control)); }

}  // namespace

// Only a finished phase has its status read; the others are pending whatever the status holds. A
// control in transition or with a custom setup asks for attention just as a disabled one does.
Tone tone(const SecurityCheckPhase& phase) {
    if (phase.kind != SecurityCheckPhase::Kind::finished) return Tone::pending;
    switch (phase.status) {
    case SecurityStatus::enabled: return Tone::good;
    case SecurityStatus::disabled:
    case SecurityStatus::transitioning:
    case SecurityStatus::custom: return Tone::attention;
    case SecurityStatus::unknown:
    case SecurityStatus::unavailable: return Tone::uncertain;
    }
    return Tone::uncertain;
}

ToneColors colors(Tone tone) {
    switch (tone) {
    case Tone::good:
        return {DynamicColor{{0xF6FBF8}, {0x2A3F37}}, DynamicColor{{0xD3EADB}, {0x3D5F4E}}, SorvelPalette::green};
    case Tone::attention:
        return {DynamicColor{{0xFFFAF1}, {0x41362A}}, DynamicColor{{0xF1DFBF}, {0x6A5433}}, SorvelPalette::amber};
    case Tone::pending:
    case Tone::uncertain: break;
    }
    // Pending and uncertain share the look without a fill, so a missing answer is not coloured as
    // a good or bad one.
    return {std::nullopt, SorvelPalette::softLine, SorvelPalette::inkMuted};
}

QString relativeTime(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const auto seconds = duration_cast<std::chrono::seconds>(now - date).count();
    if (seconds < 60) return QStringLiteral("just now");
    const auto ago = [](long long count, const char* unit) {
        return QString::number(count) + " " + unit + (count == 1 ? "" : "s") + " ago";
    };
    // Division drops the remainder and each limit belongs to the larger unit: 90 seconds give 1
    // minute ago, 3600 give 1 hour ago and 86399 still give 23 hours ago.
    if (seconds < 3600) return ago(seconds / 60, "minute");
    if (seconds < 86400) return ago(seconds / 3600, "hour");
    return ago(seconds / 86400, "day");
}

QString statusLine(const SecurityCheckProgress& progress, const std::optional<SecuritySnapshot>& snapshot,
                   std::chrono::system_clock::time_point now) {
    // Tested before the snapshot, so a recheck shows that it is running instead of the old result.
    if (progress.running) return QStringLiteral("Checking your Mac\u2026");
    if (!snapshot) return QStringLiteral("Not checked yet");
    return "Checked " + relativeTime(snapshot->checkedAt, now) + " \u00B7 " +
           QString::number(snapshot->enabledCount()) + " of " + QString::number(snapshot->readings.size()) + " on";
}

QString statusTip(const std::optional<SecuritySnapshot>& snapshot) {
    if (!snapshot) return {};
    static const DateFormatter formatter(DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::shortened);
    return "Last checked " + QString::fromStdString(formatter.string(snapshot->checkedAt)) +
           ". Settings may have changed since this check.";
}

QString buttonTitle(const std::optional<SecuritySnapshot>& snapshot) {
    return snapshot ? QStringLiteral("Check again") : QStringLiteral("Check now");
}

QString cardStatus(const SecurityCheckPhase& phase, const SecurityReading* reading) {
    switch (phase.kind) {
    case SecurityCheckPhase::Kind::notChecked: return QStringLiteral("Not checked yet");
    case SecurityCheckPhase::Kind::checking: return QStringLiteral("Checking\u2026");
    case SecurityCheckPhase::Kind::finished: break;
    }
    // A finished phase may come without a reading; the text then falls back rather than
    // dereferencing null.
    return reading ? QString::fromUtf8(reading->summary()) : QStringLiteral("Not checked yet");
}

bool showsFirewallNote(const SecurityCheckProgress& progress) {
    // The note waits for the end of a check, even when the firewall's reading is already in.
    if (progress.running) return false;
    const SecurityReading* firewall = progress.reading(SecurityControl::firewall);
    return firewall && firewall->status == SecurityStatus::disabled;
}

QString settingsMessage(bool opened, SecurityControl control) {
    if (opened)
        return "In System Settings, confirm " + title(control) +
               ". If the pane did not open, use Settings search. Return here and check again after any changes.";
    return "System Settings could not be opened. Open it from the Apple menu and search for " + title(control) + ".";
}

std::optional<QString> guidanceMessage(bool opened) {
    // Success needs no message; the overview uses the empty result to clear an earlier one.
    if (opened) return std::nullopt;
    return QStringLiteral("Apple\u2019s guidance could not be opened. Check your default browser.");
}

}  // namespace sorvel::SecurityOverviewPresenter
