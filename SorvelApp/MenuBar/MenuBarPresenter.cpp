/*
 * Turns storage, memory, CPU and battery readings into the words, fractions and flags that the
 * menu bar and its panel display. The functions touch no widgets and remember nothing about
 * earlier readings. A missing reading is ordinary input here, answered with a substitute such as a
 * dash or an "Unavailable" text. The pieces build on each other: meterText() includes
 * memoryMeter(), and its result is what labelAccessibility() wraps in a full sentence. Storage and
 * memory sizes go through different formatters, so storageBytes() and memoryBytes() are not
 * interchangeable.
 */
#include "SorvelApp/MenuBar/MenuBarPresenter.h"

#include "platform/ByteCountFormatter.h"
#include "platform/SharedFormatters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorvel::MenuBarPresenter {

namespace {

QString storageBytes(std::int64_t count) { return QString::fromStdString(byteCountText(count)); }

const QString dash = QStringLiteral("\u2014");

}  // namespace

QString memoryMeter(const std::optional<MemoryReading>& memory) {
    if (!memory) return QStringLiteral("Mem ") + dash;
    // A total of zero becomes 1 so that the division below stays defined.
    const double total = memory->total == 0 ? 1.0 : static_cast<double>(memory->total);
    // Truncated, not rounded: 2 used of 3 gives 66. In the pattern only "%1" is replaced, and the
    // last percent sign stays as text.
    return QStringLiteral("Mem %1%").arg(static_cast<long long>(std::trunc(memory->used / total * 100)));
}

// The order is fixed as storage, memory, CPU, whichever meters are chosen. A chosen meter without
// a reading still takes its place with a dash, while an unchosen one leaves no gap; with none
// chosen the result is empty, and the tray image then draws its symbol alone.
QString meterText(const std::optional<SorvelStorageStatus>& status, const Vitals& vitals, Meters meters) {
    QStringList parts;
    if (meters.storage) parts << (status ? storageBytes(status->free) : dash);
    if (meters.memory) parts << memoryMeter(vitals.memory);
    if (meters.cpu) {
        // CPU use is a fraction and is rounded, unlike the memory meter: 0.666 shows as 67%.
        parts << (vitals.cpuUsage ? QStringLiteral("CPU %1%").arg(std::llround(*vitals.cpuUsage * 100))
                                  : QStringLiteral("CPU ") + dash);
    }
    return parts.join(QStringLiteral("  "));
}

QString labelAccessibility(const QString& meterText, const std::optional<SorvelStorageStatus>& status) {
    QString state;
    if (!status) {
        state = QStringLiteral("Storage unavailable");
    } else {
        state = QString::fromStdString(status->summary());
        if (isLowSpace(status)) state.prepend(QStringLiteral("Storage low. "));
    }
    return QStringLiteral("Sorvel menu bar monitor. ") + meterText + QStringLiteral(". ") + state;
}

// Warning and critical are the same two levels for which pressureChip() sets its raised flag;
// change both together or the headline and the chip may disagree. No reading counts as not raised.
bool memoryRaised(const Vitals& vitals) {
    return vitals.memory &&
           (vitals.memory->pressure == MemoryPressure::warning || vitals.memory->pressure == MemoryPressure::critical);
}

bool scanDisabled(bool canScan, bool scanning, bool preparingCleanup, bool cleanupBusy) {
    return !canScan || scanning || preparingCleanup || cleanupBusy;
}

// Low space wins when both flags are set, so the memory warning shows only while storage is not
// low.
QString headline(bool lowSpace, bool raised) {
    if (lowSpace) return QStringLiteral("Space is running low");
    if (raised) return QStringLiteral("Memory is under pressure");
    return QStringLiteral("Your Mac at a glance");
}

// Without a status only the title, chip and flags are filled and hasStatus is not set here; the
// card widget uses that flag to swap its figures for the unavailable note. The banner needs both
// low space and the caller's warning flag.
StorageCard storageCard(const std::optional<SorvelStorageStatus>& status, bool lowSpaceWarning) {
    StorageCard card;
    card.lowSpace = isLowSpace(status);
    card.banner = card.lowSpace && lowSpaceWarning;
    card.title = QStringLiteral("STORAGE \u00B7 ") +
                 (status ? QString::fromStdString(status->volumeName).toUpper() : QStringLiteral("STARTUP DISK"));
    if (!status) {
        card.chip = {QStringLiteral("Unavailable"), false};
        return card;
    }
    card.chip = card.lowSpace ? Chip{QStringLiteral("Almost full"), true} : Chip{QStringLiteral("Healthy"), false};
    card.hasStatus = true;
    // Held at zero in case free is reported larger than total, which would otherwise print a
    // negative size.
    const std::int64_t used = std::max<std::int64_t>(0, status->total - status->free);
    card.free = storageBytes(status->free);
    card.total = QStringLiteral("free of ") + storageBytes(status->total);
    // Totals below 1 skip the division and give an empty bar. With 500 in total and 125 free, used
    // is 375 and the fraction 0.75.
    card.usedFraction = status->total >= 1 ? std::clamp(static_cast<double>(used) / status->total, 0.0, 1.0) : 0.0;
    card.used = QStringLiteral("Used ") + storageBytes(used);
    card.available = QStringLiteral("Available ") + storageBytes(status->free);
    card.barAccessibility =
        (card.lowSpace ? QStringLiteral("Storage low. ") : QString()) + QString::fromStdString(status->summary());
    return card;
}

// An empty string means there was no scan; MenuBarStorageCard::show() hides the line when it gets
// one.
QString lastScanLine(const std::optional<SorvelScanSummary>& summary, const DateText& date) {
    if (!summary) return {};
    return QStringLiteral("Last scan: ") + storageBytes(summary->readyBytes) + QStringLiteral(" ready at ") +
           date(summary->date) + QStringLiteral(". Scan again for current results.");
}

QString scanButtonTitle(bool scanning) {
    return scanning ? QStringLiteral("Scanning\u2026") : QStringLiteral("Full scan");
}

Tile cpuTile(const std::optional<double>& cpuUsage, int logicalCores) {
    return {cpuUsage ? QStringLiteral("%1%").arg(std::llround(*cpuUsage * 100)) : QStringLiteral("Measuring\u2026"),
            QString::number(logicalCores) + QStringLiteral(" logical cores")};
}

Tile batteryTile(const std::optional<BatteryReading>& battery) {
    if (!battery) return {dash, QStringLiteral("No battery reported")};
    // Charging is tested first because a charging battery may also be on power, and the more
    // specific text should show.
    const QString detail = battery->charging  ? QStringLiteral("Charging")
                           : battery->onPower ? QStringLiteral("On power adapter")
                                              : QStringLiteral("On battery");
    return {QStringLiteral("%1%").arg(battery->percent), detail};
}

QString memoryBytes(std::uint64_t count) {
    // Made once and never changed, so shared without a lock.
    static const ByteCountFormatter formatter(ByteCountFormatter::CountStyle::memory);
    // The formatter is given a signed count. Values above the signed 64-bit maximum are capped
    // there, since converting them directly would not keep their value.
    const auto clamped =
        static_cast<std::int64_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::int64_t>::max()));
    return QString::fromStdString(formatter.string(clamped));
}

QString memoryFigures(const std::optional<MemoryReading>& memory) {
    if (!memory) return QStringLiteral("Unavailable");
    return memoryBytes(memory->used) + QStringLiteral(" of ") + memoryBytes(memory->total);
}

Chip pressureChip(const std::optional<MemoryReading>& memory) {
    if (!memory) return {QStringLiteral("Unavailable"), false};
    switch (memory->pressure) {
    case MemoryPressure::normal: return {QStringLiteral("Normal"), false};
    case MemoryPressure::warning: return {QStringLiteral("Raised"), true};
    case MemoryPressure::critical: return {QStringLiteral("High"), true};
    case MemoryPressure::unknown: break;
    }
    // Reached for the unknown level, which reads the same as having no reading at all.
    return {QStringLiteral("Unavailable"), false};
}

// The app's share of total memory, not of the memory in use: 2 GB of 16 GB gives 0.125. Without a
// reading there is nothing to compare with and the bar is full.
double appBarFraction(std::uint64_t count, const std::optional<MemoryReading>& memory) {
    if (!memory) return 1.0;
    const double total = memory->total == 0 ? 1.0 : static_cast<double>(memory->total);
    return std::clamp(static_cast<double>(count) / total, 0.0, 1.0);
}

QString appName(const std::optional<std::string>& localizedName) {
    return localizedName ? QString::fromStdString(*localizedName) : QStringLiteral("Application");
}

QString appsNote(bool empty) {
    return empty ? QStringLiteral("App memory readings are unavailable.")
                 : QStringLiteral("App readings show main-process memory only.");
}

QString trashNotOpened() { return QStringLiteral("The Trash didn't open. No program on this computer opens folders."); }

QuitDialogTexts quitDialog(const QString& name) {
    return {QStringLiteral("Quit ") + name + QStringLiteral("?"),
            QStringLiteral("The app may ask you to save open work. Sorvel never force-quits it."),
            QStringLiteral("Quit ") + name};
}

QString quitOutcome(bool accepted) {
    return accepted ? QStringLiteral("Quit requested. Save any open work in the app; it may remain open.")
                    : QStringLiteral("The app did not accept the quit request.");
}

// Grows by 300 for each whole step of text scale above 1 and never shrinks below 372: a scale of
// 1.5 gives 522, and 0.8 still gives 372.
double panelWidth(double textScale) { return 372 + 300 * std::max(0.0, textScale - 1); }

double scrollHeight(std::optional<double> visibleScreenHeight) {
    if (!visibleScreenHeight) return 520;
    // Leaves 200 of the screen's height free, within limits: 600 gives 400, 900 is capped at 520,
    // and 400 is lifted to 280.
    return std::clamp(*visibleScreenHeight - 200, 280.0, 520.0);
}

// Both columns scale in proportion with no lower limit, unlike panelWidth(), so a scale below 1
// narrows them while the panel keeps its width.
double nameColumnWidth(double textScale) { return 88 * textScale; }
double sizeColumnWidth(double textScale) { return 57 * textScale; }

}  // namespace sorvel::MenuBarPresenter
