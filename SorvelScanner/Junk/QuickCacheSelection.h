// Whether a found location is one of the well-known caches a quick cleanup may take without a closer look.
#pragma once

#include "JunkCandidate.h"
#include "platform/FileURL.h"

namespace sorvel::QuickCacheSelection {

// Reviewable, unblocked, with bytes, standing exactly on a quick-cleanup junk rule (plain path comparison)
// whose category and owner it shares, and no storage finding. Touches no file.
bool eligible(const JunkCandidate& candidate, const FileURL& home);

}  // namespace sorvel::QuickCacheSelection
