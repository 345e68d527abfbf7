// A raw crash record (CrashHandler) made into a crash event at the next launch: the signal as the exception,
// each return address placed in its image with the offset, named where this process has the same image
// loaded, and the operating system's name and version, kernel release and architecture as the "os" context.
// Nothing else about the machine or the user goes in.
#pragma once

#include "SorvelApp/Telemetry/Logic/CrashEvent.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::CrashRecord {

// The largest record read; anything past it is ignored.
inline constexpr std::size_t maximumBytes = 4u << 20;

// Name and version from os-release, kernel release and machine from uname.
std::map<std::string, nlohmann::json> operatingSystemContext();

// Nothing when the text is not a record.
std::optional<CrashEvent> event(std::string_view record, double timestamp,
                                const std::map<std::string, nlohmann::json>& osContext = operatingSystemContext());

}  // namespace sorvel::CrashRecord
