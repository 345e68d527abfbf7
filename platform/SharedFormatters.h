// The one byte-count formatter and the one number formatter of the process, used by every screen.
#pragma once

#include "platform/ByteCountFormatter.h"
#include "platform/NumberFormatter.h"

#include <cstdint>
#include <string>

namespace sorvel {

// Created in the user's locale on first use (thread-safe), never reconfigured, never freed.
const ByteCountFormatter& sharedByteCountFormatter();
const NumberFormatter& sharedNumberFormatter();

// The shared byte-count formatter's text for a count of bytes.
std::string byteCountText(std::int64_t bytes);
// A count a person reads, with the locale's grouping ("1,000"), or plain digits where there is none.
std::string groupedNumber(std::int64_t count);

}  // namespace sorvel
