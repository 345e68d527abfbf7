// What the Home leftovers card and Mac-wide card read of their controllers and of the administrator helper, as
// plain values taken whenever one of them changes.
#pragma once

#include "SorvelScanner/Applications/AppLeftover.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "SorvelScanner/Applications/SystemJunkItem.h"
#include "SorvelScanner/Junk/JunkScanResult.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

class AppLeftoversController;
class SystemJunkController;

// Leftovers of removed apps in the user's Library that no found location covers.
struct HomeLeftoverFacts {
    bool checked = false;
    bool loading = false;
    bool measuring = false;
    std::vector<AppLeftover> visible = {};
    std::int64_t coveredCount = 0;
    std::int64_t appCount = 0;  // removed apps among the visible leftovers
    std::set<std::string> readyPaths = {};
    std::vector<AppLeftover> items = {};  // selected ready leftovers a cleanup takes
    std::int64_t visibleBytes = 0;  // the available bytes of the visible leftovers
    std::int64_t itemsBytes = 0;
    // The ready leftovers' bytes and removed apps: what "Select all" would take.
    std::int64_t readyBytes = 0;
    std::int64_t readyAppCount = 0;

    // `visible`: the leftovers no found location covers (outside()), which the screen keeps per result.
    static HomeLeftoverFacts of(const AppLeftoversController& leftovers, std::vector<AppLeftover> visible);
    static std::vector<AppLeftover> outside(const AppLeftoversController& leftovers,
                                            const std::optional<JunkScanResult>& result);
};

// Root-owned junk under the system library.
struct HomeMacWideFacts {
    bool enabled = true;  // the check is switched on
    bool checked = false;
    bool busy = false;
    std::vector<SystemJunkItem> items = {};  // shown once checked
    std::int64_t itemsBytes = 0;
    std::set<std::string> readyPaths = {};
    std::vector<SystemJunkItem> cleanupItems = {};  // selected items a cleanup takes: none unless the helper is on
    std::int64_t cleanupBytes = 0;
    std::int64_t readyBytes = 0;  // what "Select all" would take
    SorvelAdminHelper::Status status = {};
    std::optional<std::string> message = {};  // the failure text of the last set-up

    static HomeMacWideFacts of(const SystemJunkController& junk, bool enabled, SorvelAdminHelper::Status status,
                               std::optional<std::string> message);
};

}  // namespace sorvel
