// The texts the Explore panels share: sizes and counts through the app-wide formatters, fixed one-decimal
// figures, dates in the user's locale, a scanned node's name and path for display.
#pragma once

#include "model/FileIdentity.h"
#include "platform/FileURL.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace sorvel::ExploreText {

// One decimal digit and a point, whatever the locale ("12.5").
std::string oneDecimal(double value);
// oneDecimal followed by "%".
std::string percent(double value);

std::string bytes(std::int64_t byteCount);
// Grouped in the user's locale, the plain digits where the formatter gives nothing.
std::string count(std::int64_t number);

// The abbreviated date in the user's locale, without a time ("Mar 5, 2025").
std::string abbreviatedDate(std::chrono::system_clock::time_point date);
// The abbreviated date and the shortened time.
std::string abbreviatedDateTime(std::chrono::system_clock::time_point date);

// The identity's modification time; times beyond what the clock holds are held at its ends.
std::chrono::system_clock::time_point modificationDate(const FileIdentity& identity);

// The URL's last component decoded for display; the whole path when it has none ("/").
std::string displayName(const FileURL& url);
std::string displayPath(const FileURL& url);

}  // namespace sorvel::ExploreText
