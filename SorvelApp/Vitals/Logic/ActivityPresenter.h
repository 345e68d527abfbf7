// What the activity screen shows for the monitor's readings: the cards' values, details and footers, the table's
// cells and header, and where each point of a chart lies.
#pragma once

#include "vitals/ActivityMonitor.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::ActivityPresenter {

// The time of day of a sample, with seconds, as the user's region writes it.
using TimeText = std::function<std::string(std::chrono::system_clock::time_point)>;

// A card's value split for display: the number large, the unit (if any) small.
struct ReadingValue {
    std::string number;
    std::string unit;
    bool operator==(const ReadingValue&) const = default;
};
// A trailing "%" is the unit; else the text after the last white space (no-break spaces too); else no unit.
ReadingValue readingValue(std::string_view text);

// One decimal and a percent sign, with a point whatever the region.
std::string percent(double value);
std::string processorValue(std::optional<double> cpu);
std::string memoryValue(std::optional<std::uint64_t> bytes);
std::string networkValue(std::optional<std::uint64_t> bytesPerSecond);
std::string processorDetail(int logicalCores);
std::string memoryDetail(std::uint64_t physicalMemory);

// The card footer: the history's age on the left, its state on the right.
std::string historyAge(const std::vector<ActivitySample>& samples);
std::string historyState(const std::vector<ActivitySample>& samples, bool paused, const TimeText& time);
// Under the table's status chip.
std::string lastSampleLine(const std::vector<ActivitySample>& samples, const TimeText& time);

// One cell of the process table.
std::string processCPUText(const std::map<std::int32_t, double>& cpu, std::int32_t processID);
std::string processMemoryText(const std::map<std::int32_t, std::uint64_t>& memory, std::int32_t processID);
std::string statusText(bool terminated, bool hidden);
std::string nameText(const std::optional<std::string>& name);
// The top and bottom inset of a row for the stored density.
double rowInset(const std::optional<std::string>& density);

// A point of a chart; `joined` says whether a line comes to it from the previous point.
struct ChartPoint {
    double x = 0;
    double y = 0;
    bool joined = false;
    bool operator==(const ChartPoint&) const = default;
};
// The present values placed on a canvas of `width` by `height`, scaled to `ceiling` (at least 1) or, without one,
// to the largest value.
std::vector<ChartPoint> chartPoints(const std::vector<std::optional<double>>& values, std::optional<double> ceiling,
                                    double width, double height);

}  // namespace sorvel::ActivityPresenter
