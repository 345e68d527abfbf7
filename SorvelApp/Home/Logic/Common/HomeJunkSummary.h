// Byte and item totals of found locations by how far they are from being cleaned: ready now, after quitting
// apps, waiting on tools, or needing another look.
#pragma once

#include "SorvelScanner/Junk/JunkCandidate.h"

#include <cstdint>
#include <vector>

namespace sorvel {

struct HomeJunkSummary {
    struct Item {
        std::int64_t bytes = 0;
        bool discovered = false;
        bool ready = false;
        bool cleanupCandidate = false;
        bool quitToClean = false;
    };

    std::int64_t discoveredBytes = 0, readyBytes = 0, quitBytes = 0, waitingBytes = 0, needsCheckBytes = 0;
    std::int64_t discoveredCount = 0, readyCount = 0, quitCount = 0, waitingCount = 0, needsCheckCount = 0;

    // Items that are not discovered are left out; every other one counts in exactly one group.
    explicit HomeJunkSummary(const std::vector<Item>& items);
    explicit HomeJunkSummary(const std::vector<JunkCandidate>& candidates);
    explicit HomeJunkSummary(const std::vector<const JunkCandidate*>& candidates);

    bool operator==(const HomeJunkSummary&) const = default;
};

}  // namespace sorvel
