/*
 * Turns raw activity readings into the texts and chart points that a view shows. Absent readings
 * become words or a dash instead of zero, so a missing figure is not taken for a real one. The
 * functions keep no state: samples are read as ordered from oldest to newest, and clock times are
 * worded by the TimeText the caller passes in.
 */
#include "SorvelApp/Vitals/ActivityPresenter.h"

#include "platform/SharedFormatters.h"

#include <algorithm>

namespace sorvel::ActivityPresenter {

namespace {

const QString collecting = QStringLiteral("Collecting\u2026");
const QString unavailable = QStringLiteral("Unavailable");

// Capped first, because a value above INT64_MAX would turn negative in the cast.
QString byteText(std::uint64_t value) {
    return QString::fromStdString(byteCountText(static_cast<std::int64_t>(std::min<std::uint64_t>(value, INT64_MAX))));
}

}  // namespace

// Splits a text into figure and unit: "42.0%" gives "42.0" and "%", "1.5 MB/s" gives "1.5" and
// "MB/s". Text with neither a percent sign nor a space, including empty text, comes back whole
// with no unit.
ReadingValue readingValue(const QString& text) {
    if (text.endsWith(QLatin1Char('%'))) return {text.chopped(1), QStringLiteral("%")};
    for (qsizetype at = text.size() - 1; at >= 0; --at) {
        if (text.at(at).isSpace()) return {text.left(at), text.mid(at + 1)};
    }
    return {text, {}};
}

QString percent(double value) {
    // QString::number never follows the user's region: the decimal separator stays a point
    return QString::number(value, 'f', 1) + QLatin1Char('%');
}

QString processorValue(std::optional<double> cpu) { return cpu ? percent(*cpu) : collecting; }

QString memoryValue(std::optional<std::uint64_t> value) { return value ? byteText(*value) : unavailable; }

QString networkValue(std::optional<std::uint64_t> value) {
    return value ? byteText(*value) + QStringLiteral("/s") : collecting;
}

QString processorDetail(int logicalCores) { return QString::number(logicalCores) + " logical cores \u00B7 total CPU"; }

QString memoryDetail(std::uint64_t physicalMemory) {
    return "Active, wired & compressed \u00B7 " + byteText(physicalMemory) + " total";
}

QString historyAge(const std::vector<ActivitySample>& samples) {
    if (samples.empty()) return QStringLiteral("Collecting");
    // The span between the oldest and newest sample, not the time since now, cut to whole seconds:
    // 59.9 gives 59.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(samples.back().date - samples.front().date).count();
    return QString::number(seconds) + " seconds ago";
}

QString historyState(const std::vector<ActivitySample>& samples, bool paused, const TimeText& time) {
    // Paused wins even when samples exist.
    if (paused) return QStringLiteral("Paused");
    if (samples.empty()) return QStringLiteral("No sample");
    return time(samples.back().date);
}

QString lastSampleLine(const std::vector<ActivitySample>& samples, const TimeText& time) {
    if (samples.empty()) return QStringLiteral("Waiting for first sample");
    return "Last sample " + time(samples.back().date);
}

QString processCPUText(const std::map<std::int32_t, double>& cpu, std::int32_t processID) {
    const auto found = cpu.find(processID);
    return found == cpu.end() ? QStringLiteral("\u2014") : percent(found->second);
}

QString processMemoryText(const std::map<std::int32_t, std::uint64_t>& memory, std::int32_t processID) {
    const auto found = memory.find(processID);
    return found == memory.end() ? unavailable : byteText(found->second);
}

QString statusText(bool terminated, bool hidden) {
    if (terminated) return QStringLiteral("Exited");
    return hidden ? QStringLiteral("Hidden") : QStringLiteral("Running");
}

QString nameText(const std::optional<std::string>& name) {
    return name ? QString::fromStdString(*name) : QStringLiteral("Unnamed process");
}

double rowInset(const std::optional<std::string>& density) { return density == "compact" ? 7 : 12; }

std::vector<ChartPoint> chartPoints(const std::vector<std::optional<double>>& values, std::optional<double> ceiling,
                                    double width, double height) {
    double scale = 1;
    if (ceiling) {
        // A ceiling below 1 is raised to 1, which also rules out dividing by zero further down.
        scale = std::max(*ceiling, 1.0);
    } else {
        for (const auto& value : values)
            if (value) scale = std::max(scale, *value);
    }
    // Counting at least two values avoids a division by zero; a single value then sits at x = 0.
    const double step = width / static_cast<double>(std::max<std::size_t>(values.size(), 2) - 1);
    std::vector<ChartPoint> points;
    bool previousPresent = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i]) {
            // A gap adds no point but still takes up its step. Values 1, none, 3 over a width of
            // 100 give points at x = 0 and 100, the second marked as not joined to the one before.
            previousPresent = false;
            continue;
        }
        const double fraction = *values[i] < 0 ? 0 : std::min(*values[i] / scale, 1.0);
        // Leaves 3 above and 4 below the curve. At height 47, a full value is at y = 3, half at 23
        // and zero at 43.
        points.push_back({static_cast<double>(i) * step, 3 + (1 - fraction) * (height - 7), previousPresent});
        previousPresent = true;
    }
    return points;
}

}  // namespace sorvel::ActivityPresenter
