// What a cleanup or a tool command did to each location of a Home result: a location at or beneath a deleted path
// leaves; one that equals, lies beneath or contains a touched path (a deleted one included) changed; the others stay.
// Worked out without a matcher of every deleted path: a deleted location is found by its exact path, and only the
// locations left look for a path above or beneath them.
#pragma once

#include "SorvelScanner/Cleanup/CleanupEntryOutcome.h"
#include "SorvelScanner/Junk/JunkCandidate.h"

#include <string_view>
#include <vector>

namespace sorvel {

struct HomeResultChanges {
    enum class Verdict : char { stays, leaves, changed };

    // Paths as the engine reported them; every deleted path counts as touched too.
    std::vector<std::string_view> deleted;
    std::vector<std::string_view> touched;

    // What a cleanup's entries did: the deleted ones, and the others touched unless they never started. The paths
    // point into `entries`.
    static HomeResultChanges of(const std::vector<CleanupEntryOutcome>& entries);

    bool empty() const { return deleted.empty() && touched.empty(); }
    // One verdict per location, in order.
    std::vector<Verdict> verdicts(const std::vector<JunkCandidate>& locations) const;
};

}  // namespace sorvel
