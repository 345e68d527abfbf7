// The random identifier of this installation that analytics batches carry: made once, kept in the data
// folder, and tied to nothing about the machine or its user.
#pragma once

#include "platform/FileURL.h"
#include "platform/Uuid.h"

#include <string_view>

namespace sorvel::AnalyticsInstallIdentifier {

inline constexpr std::string_view fileName = "AnalyticsInstallID";

// The identifier stored in `file`; when there is none (or it is not one), a new random one, written there
// atomically with mode 0600 (its folder made 0700). Throws FileError when the new one cannot be stored.
Uuid loadOrCreate(const FileURL& file);

}  // namespace sorvel::AnalyticsInstallIdentifier
