// What one call into the cleanup engine returns: one entry per request it ran or refused, in its order.
#pragma once

#include "CleanupEntryOutcome.h"
#include "platform/Uuid.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sorvel {

struct CleanupOutcome {
    Uuid id = Uuid::random();
    std::vector<CleanupEntryOutcome> entries;

    // Per entry: its message, a line feed, its path.
    std::vector<std::string> detailLines() const;
    std::int64_t deletedCount() const;
    // Bytes of the deleted entries, a negative value counted as 0.
    std::int64_t deletedBytes() const;

    // Every request of a refused call, in the given order, blocked with one message.
    template <class Requests>
    static CleanupOutcome refusingAll(const Requests& requests, const std::string& message) {
        CleanupOutcome outcome;
        for (const auto& request : requests)
            outcome.entries.push_back({request.url, CleanupStatus::blocked, message, 0});
        return outcome;
    }

    bool operator==(const CleanupOutcome&) const = default;
};

}  // namespace sorvel
