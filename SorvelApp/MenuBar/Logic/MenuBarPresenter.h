// What the menu-bar item and its panel show for the storage monitor's readings: the label's meters and spoken text,
// the panel's header line, storage card, memory section and vitals tiles, and the panel's size.
#pragma once

#include "SorvelApp/MenuBar/Logic/SorvelScanSummary.h"
#include "SorvelApp/Shared/Logic/SorvelStorageStatus.h"
#include "vitals/Vitals.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::MenuBarPresenter {

// The label's switches, with their stored defaults.
struct Meters {
    bool storage = true;
    bool memory = false;
    bool cpu = false;
};

// "Mem 42%": the share in use, truncated.
std::string memoryMeter(const std::optional<MemoryReading>& memory);
// The switched-on meters, storage, memory and processor, two spaces apart; empty with all off.
std::string meterText(const std::optional<SorvelStorageStatus>& status, const Vitals& vitals, Meters meters);
std::string labelAccessibility(std::string_view meterText, const std::optional<SorvelStorageStatus>& status);

bool memoryRaised(const Vitals& vitals);
// Scans and quits cannot start: the first-run guide is unfinished, or a scan, a cleanup's preparation or a cleanup runs.
bool scanDisabled(bool canScan, bool scanning, bool preparingCleanup, bool cleanupBusy);

std::string headline(bool lowSpace, bool memoryRaised);

struct Chip {
    std::string text;
    bool raised = false;
    bool operator==(const Chip&) const = default;
};

struct StorageCard {
    std::string title;  // "STORAGE · DATA"
    Chip chip;
    bool hasStatus = false;
    std::string free;
    std::string total;  // "free of 500 GB"
    double usedFraction = 0;
    std::string used;  // "Used 380 GB"
    std::string available;  // "Available 120 GB"
    std::string barAccessibility;
    bool lowSpace = false;
    bool banner = false;
    bool operator==(const StorageCard&) const = default;
};
StorageCard storageCard(const std::optional<SorvelStorageStatus>& status, bool lowSpaceWarning);

using DateText = std::function<std::string(std::chrono::system_clock::time_point)>;
// "Last scan: 1.5 GB ready at …. Scan again for current results."; empty without a summary.
std::string lastScanLine(const std::optional<SorvelScanSummary>& summary, const DateText& date);
std::string scanButtonTitle(bool scanning);

struct Tile {
    std::string value;
    std::string detail;
    bool operator==(const Tile&) const = default;
};
Tile cpuTile(const std::optional<double>& cpuUsage, int logicalCores);
Tile batteryTile(const std::optional<BatteryReading>& battery);

// Memory as the system counts it: binary units.
std::string memoryBytes(std::uint64_t bytes);
// "8 GB of 16 GB", or "Unavailable".
std::string memoryFigures(const std::optional<MemoryReading>& memory);
Chip pressureChip(const std::optional<MemoryReading>& memory);
double appBarFraction(std::uint64_t bytes, const std::optional<MemoryReading>& memory);
std::string appName(const std::optional<std::string>& localizedName);
std::string appsNote(bool empty);
// The Trash shortcut's line when nothing opened the Trash.
std::string trashNotOpened();

struct QuitDialogTexts {
    std::string title;
    std::string message;
    std::string action;
    bool operator==(const QuitDialogTexts&) const = default;
};
QuitDialogTexts quitDialog(std::string_view name);
std::string quitOutcome(bool accepted);

// 372 points wide at the standard text size, 300 more per unit of text scale above it.
double panelWidth(double textScale);
// The main screen's visible height less 200, between 280 and 520; 520 without a screen.
double scrollHeight(std::optional<double> visibleScreenHeight);
double nameColumnWidth(double textScale);
double sizeColumnWidth(double textScale);

}  // namespace sorvel::MenuBarPresenter
