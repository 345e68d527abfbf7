/*
 * Each formatter is a function-local static, built by the first call that needs it, so a process
 * that never shows a date never builds that one; the text helpers draw on the same instances.
 */
#include "platform/SharedFormatters.h"

namespace sorvel {

const ByteCountFormatter& sharedByteCountFormatter() {
    static const ByteCountFormatter formatter;
    return formatter;
}

const NumberFormatter& sharedNumberFormatter() {
    static const NumberFormatter formatter;
    return formatter;
}

const DateFormatter& sharedDateTimeFormatter() {
    static const DateFormatter formatter(DateFormatter::DateStyle::abbreviated, DateFormatter::TimeStyle::shortened);
    return formatter;
}

std::string byteCountText(std::int64_t bytes) { return sharedByteCountFormatter().string(bytes); }

std::string groupedNumber(std::int64_t count) { return sharedNumberFormatter().stringOrPlainDigits(count); }

}  // namespace sorvel
