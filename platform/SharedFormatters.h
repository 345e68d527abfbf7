// The one byte-count formatter, number formatter and date-and-time formatter of the process, used by every screen.
#pragma once

#include "platform/ByteCountFormatter.h"
#include "platform/DateFormatter.h"
#include "platform/NumberFormatter.h"

#include <cstdint>
#include <string>

namespace sorvel {

// Created in the user's locale on first use (thread-safe), never reconfigured, never freed.
const ByteCountFormatter& sharedByteCountFormatter();
const NumberFormatter& sharedNumberFormatter();
// The abbreviated date with the shortened time ("Mar 5, 2025, 4:07 PM").
const DateFormatter& sharedDateTimeFormatter();

// The shared byte-count formatter's text for a count of bytes.
std::string byteCountText(std::int64_t bytes);
// A count a person reads, with the locale's grouping ("1,000"), or plain digits where there is none.
std::string groupedNumber(std::int64_t count);

}  // namespace sorvel
