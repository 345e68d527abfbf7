// The details of a deep-scan storage finding (app containers, device backups, tool storage).
#pragma once

namespace sorvel {

// Junk handling only asks whether a finding carries details; the deep storage scan gives them content.
struct StorageDetails {
    bool operator==(const StorageDetails&) const = default;
};

}  // namespace sorvel
