/*
 * Turns the monitor's optional readings, histories and per-process maps into the texts and chart
 * points of the activity screen. The functions keep no state, so each result follows from the
 * arguments and the shared byte formatter. A value is formatted first and may then go through
 * `readingValue`, which splits the finished text into number and unit without knowing which
 * formatter wrote it. A missing reading becomes a placeholder text, or a gap in a chart, and not a
 * zero.
 */
#include "SorvelApp/Vitals/Logic/ActivityPresenter.h"

#include "platform/SharedFormatters.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

namespace sorvel::ActivityPresenter {

namespace {

const std::string collecting = "Collecting\u2026";
const std::string unavailable = "Unavailable";

// The formatter is handed a signed count, so anything above INT64_MAX is clamped first; a plain
// cast would turn it negative.
std::string byteText(std::uint64_t value) {
    return byteCountText(static_cast<std::int64_t>(std::min<std::uint64_t>(value, INT64_MAX)));
}

// The white space a formatted value may hold: ASCII, and in UTF-8 the no-break, the Unicode and the ideographic
// spaces. The length of the one `text` ends with, else 0.
std::size_t trailingSpace(std::string_view text) {
    // These take two or three bytes each in UTF-8, so the caller needs the length to cut the whole
    // character and not just its last byte.
    static constexpr std::array<std::string_view, 17> spaces{"\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
                                                             "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009",
                                                             "\u200A", "\u2028", "\u202F", "\u205F", "\u3000"};
    // The empty test must come first, as `back()` on an empty view is undefined.
    if (!text.empty() && std::string_view(" \t\n\v\f\r").find(text.back()) != std::string_view::npos) return 1;
    for (const auto space : spaces)
        if (text.ends_with(space)) return space.size();
    return 0;
}

}  // namespace

ReadingValue readingValue(std::string_view text) {
    if (text.ends_with('%')) return {std::string(text.substr(0, text.size() - 1)), "%"};
    // Searching from the end makes the last space the split, so spaces that group digits stay in
    // the number. "1.2 GB" matches at `end` 4: the number is the 3 bytes before the space, the
    // unit starts at byte 4.
    for (std::size_t end = text.size(); end > 0; --end) {
        if (const std::size_t space = trailingSpace(text.substr(0, end)))
            return {std::string(text.substr(0, end - space)), std::string(text.substr(end))};
    }
    return {std::string(text), {}};
}

std::string percent(double value) {
    // to_chars never follows the user's region: the decimal separator stays a point
    std::array<char, 64> buffer{};
    const auto end =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1).ptr;
    return std::string(buffer.data(), end) + '%';
}

// Without a value the text has no percent sign, so `readingValue` leaves its unit empty.
std::string processorValue(std::optional<double> cpu) { return cpu ? percent(*cpu) : collecting; }

std::string memoryValue(std::optional<std::uint64_t> value) { return value ? byteText(*value) : unavailable; }

std::string networkValue(std::optional<std::uint64_t> value) { return value ? byteText(*value) + "/s" : collecting; }

std::string processorDetail(int logicalCores) {
    return std::to_string(logicalCores) + " logical cores \u00B7 total CPU";
}

std::string memoryDetail(std::uint64_t physicalMemory) {
    return "Active, wired & compressed \u00B7 " + byteText(physicalMemory) + " total";
}

// The age is the span from the first sample to the last, not to the present, so the samples must
// be in time order. Fractions are dropped: 8.9 seconds give "8 seconds ago", a single sample gives
// 0.
std::string historyAge(const std::vector<ActivitySample>& samples) {
    if (samples.empty()) return "Collecting";
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(samples.back().date - samples.front().date).count();
    return std::to_string(seconds) + " seconds ago";
}

// Pausing is tested first and so hides both the time and the lack of samples.
std::string historyState(const std::vector<ActivitySample>& samples, bool paused, const TimeText& time) {
    if (paused) return "Paused";
    if (samples.empty()) return "No sample";
    return time(samples.back().date);
}

std::string lastSampleLine(const std::vector<ActivitySample>& samples, const TimeText& time) {
    if (samples.empty()) return "Waiting for first sample";
    return "Last sample " + time(samples.back().date);
}

// Shares are not capped at 100: 150.04 reads "150.0%". A process without an entry gets a dash,
// which differs from a measured "0.0%".
std::string processCPUText(const std::map<std::int32_t, double>& cpu, std::int32_t processID) {
    const auto found = cpu.find(processID);
    return found == cpu.end() ? std::string("\u2014") : percent(found->second);
}

std::string processMemoryText(const std::map<std::int32_t, std::uint64_t>& memory, std::int32_t processID) {
    const auto found = memory.find(processID);
    return found == memory.end() ? unavailable : byteText(found->second);
}

// An exited process reads "Exited" even when it is also flagged hidden.
std::string statusText(bool terminated, bool hidden) {
    if (terminated) return "Exited";
    return hidden ? "Hidden" : "Running";
}

std::string nameText(const std::optional<std::string>& name) { return name ? *name : "Unnamed process"; }

// Only "compact" narrows the rows; no stored value or an unknown one gets 12.
double rowInset(const std::optional<std::string>& density) { return density == "compact" ? 7 : 12; }

std::vector<ChartPoint> chartPoints(const std::vector<std::optional<double>>& values, std::optional<double> ceiling,
                                    double width, double height) {
    // Starting at 1 keeps the division below away from zero when all values are zero or absent.
    double scale = 1;
    if (ceiling) {
        scale = std::max(*ceiling, 1.0);
    } else {
        for (const auto& value : values)
            if (value) scale = std::max(scale, *value);
    }
    // Counting at least two values avoids dividing by zero for a single one. Four values on a
    // width of 90 lie 30 apart.
    const double step = width / static_cast<double>(std::max<std::size_t>(values.size(), 2) - 1);
    std::vector<ChartPoint> points;
    bool previousPresent = false;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A gap adds no point but still uses up its place on the x axis, and the next point starts
        // a new line.
        if (!values[i]) {
            previousPresent = false;
            continue;
        }
        // Negative values lie on the base line and values above the scale on the top one. With a
        // height of 69, fraction 1 gives y 3 and fraction 0 gives y 65, which leaves 3 above and 4
        // below.
        const double fraction = *values[i] < 0 ? 0 : std::min(*values[i] / scale, 1.0);
        points.push_back({static_cast<double>(i) * step, 3 + (1 - fraction) * (height - 7), previousPresent});
        previousPresent = true;
    }
    return points;
}

}  // namespace sorvel::ActivityPresenter
