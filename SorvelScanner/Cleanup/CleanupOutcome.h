// What one call into the cleanup engine returns: one entry per request it ran or refused, in its order.
#pragma once

#include "CleanupEntryOutcome.h"
#include "platform/Uuid.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

struct CleanupOutcome {
    Uuid id = Uuid::random();
    std::vector<CleanupEntryOutcome> entries;

    // Per entry: its message, a line feed, its path.
    std::vector<std::string> detailLines() const;
    std::int64_t deletedCount() const;
    // An entry was deleted or may have been: what was listed on disk may be stale.
    bool removedSomething() const;
    // Bytes of the deleted entries, a negative value counted as 0.
    std::int64_t deletedBytes() const;

    // What every item of a hand-over gets when any of it stopped being ready to clean.
    static constexpr std::string_view notReadyText = "Selection changed or is not ready to clean. Scan again.";

    // Every request of a refused call, in the given order, blocked with one message.
    template <class Requests>
    static CleanupOutcome refusingAll(const Requests& requests, std::string_view message) {
        CleanupOutcome outcome;
        for (const auto& request : requests)
            outcome.entries.push_back({request.url, CleanupStatus::blocked, std::string(message), 0});
        return outcome;
    }

    bool operator==(const CleanupOutcome&) const = default;
};

}  // namespace sorvel
