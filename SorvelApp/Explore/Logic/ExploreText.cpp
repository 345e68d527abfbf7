/*
 * Formats figures, dates and names for display. Sizes and counts use the shared formatters, while
 * one-decimal figures bypass the locale. Names and paths are decoded only as the last step, so the
 * result is for showing and not for reaching the file.
 */
#include "SorvelApp/Explore/Logic/ExploreText.h"

#include "platform/DateFormatter.h"
#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace sorvel::ExploreText {

// std::to_chars ignores the locale, which keeps the decimal point fixed. NaN and infinities count
// as 0. A finite value too long for the buffer, such as 1e300, reports an error and gives "0.0".
std::string oneDecimal(double value) {
    if (!std::isfinite(value)) value = 0;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    if (result.ec != std::errc()) return "0.0";
    return std::string(buffer, result.ptr);
}

std::string percent(double value) { return oneDecimal(value) + "%"; }

std::string bytes(std::int64_t byteCount) { return sharedByteCountFormatter().string(byteCount); }

std::string count(std::int64_t number) { return sharedNumberFormatter().stringOrPlainDigits(number); }

// The formatter is built on the first call and reused afterwards.
std::string abbreviatedDate(std::chrono::system_clock::time_point date) {
    static const DateFormatter formatter(DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::none);
    return formatter.string(date);
}

std::string abbreviatedDateTime(std::chrono::system_clock::time_point date) {
    const DateFormatter& formatter = sharedDateTimeFormatter();
    return formatter.string(date);
}

std::chrono::system_clock::time_point modificationDate(const FileIdentity& identity) {
    using namespace std::chrono;
    using Tick = system_clock::duration;
    // Whole seconds the clock's ticks can hold, with room for the nanoseconds.
    const auto limit = duration_cast<seconds>(Tick::max()).count() - 1;
    // Clamping comes before the conversion to ticks, which could overflow otherwise. With 64-bit
    // nanosecond ticks the clock holds 9,223,372,036 whole seconds, so the limit is 9,223,372,035
    // and up to 999,999,999 nanoseconds still fit on top.
    const std::int64_t secondsPart = std::clamp<std::int64_t>(identity.modifiedSeconds, -limit, limit);
    const std::int64_t nanosecondsPart = std::clamp<std::int64_t>(identity.modifiedNanoseconds, 0, 999'999'999);
    return system_clock::time_point(duration_cast<Tick>(seconds(secondsPart)) +
                                    duration_cast<Tick>(nanoseconds(nanosecondsPart)));
}

std::string displayName(const FileURL& url) {
    const std::string last = url.lastPathComponent();
    return UnicodeText::decodedForDisplay(last.empty() ? url.path : last);
}

std::string displayPath(const FileURL& url) { return UnicodeText::decodedForDisplay(url.path); }

}  // namespace sorvel::ExploreText
