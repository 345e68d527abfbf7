// The words every finished cleanup is summed up in: the headline with the space freed, and whether the run
// deleted everything, was stopped or left items unconfirmed.
#pragma once

#include "SorvelScanner/Cleanup/CleanupOutcome.h"

#include <cstdint>
#include <string>

namespace sorvel {

namespace CleanupResultText {
std::string headline(const CleanupOutcome& outcome);
// At least one entry, and every entry deleted.
bool allDeleted(const CleanupOutcome& outcome);
// Some entry was cancelled.
bool stopped(const CleanupOutcome& outcome);
std::int64_t unconfirmedCount(const CleanupOutcome& outcome);
inline constexpr const char* stoppedNote = "Cleanup stopped. Items not yet started were left alone.";
}  // namespace CleanupResultText

}  // namespace sorvel
