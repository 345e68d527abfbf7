// The steps of a Home cleanup run that decide rather than wait: which asked apps still run after the quit
// wait, what may be cleaned then and which apps are left alone, and the copy of the cleaning card.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeQuitCopy.h"
#include "SorvelScanner/Cleanup/CleanupRequest.h"
#include "SorvelScanner/Cleanup/CleanupRunningApp.h"
#include "SorvelApp/Home/Logic/Common/HomeQuitPrompt.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

struct HomeCleanupPlan {
    std::vector<const JunkCandidate*> locations;  // what goes, in the prompt planned, after its lent ones
    std::vector<HomeLeftAloneApp> leftAlone;  // the apps kept open or skipped, then the protected ones
    std::int64_t keptApps = 0;  // the kept open or skipped apps only
    std::int64_t amount = 0;  // bytes of the locations and the extra requests
    HomeQuitCopy::Finish copy;

    // The union of the identifiers of the prompt's apps: what the quit wait asks.
    static std::set<std::string> quitIdentifiers(const HomeQuitPrompt& prompt);
    // After the wait: none when every app stopped, else those reported, else every one asked (nothing was
    // confirmed stopped, so nothing counts as stopped).
    static std::set<std::string> stillRunning(const CleanupQuitResult& result, const std::set<std::string>& asked);
    static HomeCleanupPlan plan(const HomeQuitPrompt& prompt, const std::set<std::string>& stillRunning,
                                const std::set<std::string>& skippedDuringQuit,
                                const std::vector<CleanupRequest>& extras);
};

}  // namespace sorvel
