/*
 * Turns the monitor's readings into the texts, fractions and sizes that the menu-bar item and its
 * panel display. The functions keep no changing state, so a result depends on the arguments alone,
 * and they can be called in any order. Readings arrive as optionals, and a missing one becomes a
 * dash, a plain sentence or a neutral card, not an error. Fractions for bars are clamped to 0 to
 * 1, so odd readings cannot overdraw them.
 */
#include "SorvelApp/MenuBar/Logic/MenuBarPresenter.h"

#include "platform/ByteCountFormatter.h"
#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace sorvel::MenuBarPresenter {

namespace {

const std::string dash = "\u2014";

}  // namespace

std::string memoryMeter(const std::optional<MemoryReading>& memory) {
    if (!memory) return "Mem " + dash;
    // A total of 0 is replaced by 1 to avoid dividing by zero. The division is in floating point,
    // and a share of 0.999 gives 99%.
    const double total = memory->total == 0 ? 1.0 : static_cast<double>(memory->total);
    return "Mem " + std::to_string(static_cast<long long>(std::trunc(memory->used / total * 100))) + "%";
}

std::string meterText(const std::optional<SorvelStorageStatus>& status, const Vitals& vitals, Meters meters) {
    std::vector<std::string> parts;
    if (meters.storage) parts.push_back(status ? byteCountText(status->free) : dash);
    if (meters.memory) parts.push_back(memoryMeter(vitals.memory));
    if (meters.cpu) {
        // Rounded, unlike the memory share: 0.426 reads 43% here and 42% in memoryMeter.
        parts.push_back(vitals.cpuUsage ? "CPU " + std::to_string(std::llround(*vitals.cpuUsage * 100)) + "%"
                                        : "CPU " + dash);
    }
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : "  ") + part;
    return text;
}

// Takes the finished meter text from the caller, so the spoken label matches the visible one. A
// low-space warning goes before the summary and is heard first.
std::string labelAccessibility(std::string_view meterText, const std::optional<SorvelStorageStatus>& status) {
    std::string state;
    if (!status) {
        state = "Storage unavailable";
    } else {
        state = status->summary();
        if (isLowSpace(status)) state.insert(0, "Storage low. ");
    }
    return "Sorvel menu bar monitor. " + std::string(meterText) + ". " + state;
}

bool memoryRaised(const Vitals& vitals) {
    return vitals.memory &&
           (vitals.memory->pressure == MemoryPressure::warning || vitals.memory->pressure == MemoryPressure::critical);
}

bool scanDisabled(bool canScan, bool scanning, bool preparingCleanup, bool cleanupBusy) {
    return !canScan || scanning || preparingCleanup || cleanupBusy;
}

// Low space wins when both conditions hold.
std::string headline(bool lowSpace, bool raised) {
    if (lowSpace) return "Space is running low";
    if (raised) return "Memory is under pressure";
    return "Your Mac at a glance";
}

// Without a status the card returns early with a title and a chip, leaving hasStatus false and the
// figures empty. Low space marks the chip in any case; the banner also needs the warning switched
// on.
StorageCard storageCard(const std::optional<SorvelStorageStatus>& status, bool lowSpaceWarning) {
    StorageCard card;
    card.lowSpace = isLowSpace(status);
    card.banner = card.lowSpace && lowSpaceWarning;
    card.title =
        "STORAGE \u00B7 " + (status ? UnicodeText::uppercased(status->volumeName) : std::string("STARTUP DISK"));
    if (!status) {
        card.chip = {"Unavailable", false};
        return card;
    }
    card.chip = card.lowSpace ? Chip{"Almost full", true} : Chip{"Healthy", false};
    card.hasStatus = true;
    // Free space above the total would make this negative, so it stops at 0. With 500 GB in total
    // and 120 GB free, 380 GB are used and the fraction is 0.76.
    const std::int64_t used = std::max<std::int64_t>(0, status->total - status->free);
    card.free = byteCountText(status->free);
    card.total = "free of " + byteCountText(status->total);
    card.usedFraction = status->total >= 1 ? std::clamp(static_cast<double>(used) / status->total, 0.0, 1.0) : 0.0;
    card.used = "Used " + byteCountText(used);
    card.available = "Available " + byteCountText(status->free);
    card.barAccessibility = (card.lowSpace ? "Storage low. " : "") + status->summary();
    return card;
}

std::string lastScanLine(const std::optional<SorvelScanSummary>& summary, const DateText& date) {
    if (!summary) return {};
    return "Last scan: " + byteCountText(summary->readyBytes) + " ready at " + date(summary->date) +
           ". Scan again for current results.";
}

std::string scanButtonTitle(bool scanning) { return scanning ? "Scanning\u2026" : "Full scan"; }

Tile cpuTile(const std::optional<double>& cpuUsage, int logicalCores) {
    return {cpuUsage ? std::to_string(std::llround(*cpuUsage * 100)) + "%" : "Measuring\u2026",
            std::to_string(logicalCores) + " logical cores"};
}

Tile batteryTile(const std::optional<BatteryReading>& battery) {
    if (!battery) return {dash, "No battery reported"};
    // Charging is tested first, so a battery that charges on the adapter reads "Charging".
    const char* detail = battery->charging ? "Charging" : battery->onPower ? "On power adapter" : "On battery";
    return {std::to_string(battery->percent) + "%", detail};
}

std::string memoryBytes(std::uint64_t count) {
    // Made once and never changed, so shared without a lock.
    static const ByteCountFormatter formatter(ByteCountFormatter::CountStyle::memory);
    // Compared as unsigned before the cast; a count above the signed maximum would otherwise turn
    // negative.
    const auto clamped =
        static_cast<std::int64_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::int64_t>::max()));
    return formatter.string(clamped);
}

std::string memoryFigures(const std::optional<MemoryReading>& memory) {
    if (!memory) return "Unavailable";
    return memoryBytes(memory->used) + " of " + memoryBytes(memory->total);
}

Chip pressureChip(const std::optional<MemoryReading>& memory) {
    if (!memory) return {"Unavailable", false};
    switch (memory->pressure) {
    case MemoryPressure::normal: return {"Normal", false};
    case MemoryPressure::warning: return {"Raised", true};
    case MemoryPressure::critical: return {"High", true};
    // Unknown pressure leaves the switch and gets the same chip as a missing reading.
    case MemoryPressure::unknown: break;
    }
    return {"Unavailable", false};
}

// Without a memory reading the bar is full. An app using 4 GB of 16 GB gets 0.25.
double appBarFraction(std::uint64_t count, const std::optional<MemoryReading>& memory) {
    if (!memory) return 1.0;
    const double total = memory->total == 0 ? 1.0 : static_cast<double>(memory->total);
    return std::clamp(static_cast<double>(count) / total, 0.0, 1.0);
}

// Only an absent name is replaced; an empty one is returned as it is.
std::string appName(const std::optional<std::string>& localizedName) { return localizedName.value_or("Application"); }

std::string appsNote(bool empty) {
    return empty ? "App memory readings are unavailable." : "App readings show main-process memory only.";
}

std::string trashNotOpened() { return "The Trash didn't open. No program on this computer opens folders."; }

QuitDialogTexts quitDialog(std::string_view name) {
    const std::string quit = "Quit " + std::string(name);
    return {quit + "?", "The app may ask you to save open work. Sorvel never force-quits it.", quit};
}

// Acceptance means that the request was delivered, not that the app has quit, and the text says
// so.
std::string quitOutcome(bool accepted) {
    return accepted ? "Quit requested. Save any open work in the app; it may remain open."
                    : "The app did not accept the quit request.";
}

// A scale of 1.5 gives 522 points; scales below 1 keep 372.
double panelWidth(double textScale) { return 372 + 300 * std::max(0.0, textScale - 1); }

double scrollHeight(std::optional<double> visibleScreenHeight) {
    if (!visibleScreenHeight) return 520;
    // A height of 600 gives 400, 900 is held at 520 and 400 is raised to 280.
    return std::clamp(*visibleScreenHeight - 200, 280.0, 520.0);
}

// Both columns scale in proportion, also below 1, where the panel's width stays fixed.
double nameColumnWidth(double textScale) { return 88 * textScale; }
double sizeColumnWidth(double textScale) { return 57 * textScale; }

}  // namespace sorvel::MenuBarPresenter
