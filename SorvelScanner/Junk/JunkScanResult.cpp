/*
 * Copies a gate's skips and coverage into a scan result, replacing the skip lists but only adding
 * to coverage and issues.
 */
#include "JunkScanResult.h"

#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"

#include <unordered_set>
#include <vector>

namespace sorvel {

void absorbProtectedDataGate(JunkScanResult& result, const ProtectedDataGate& gate) {
    result.protectedSkips = gate.skips();
    result.permissionSkipped.clear();
    for (const ProtectedDataSkip& skip : result.protectedSkips)
        if (skip.reason == ProtectedDataSkipReason::permission) result.permissionSkipped.push_back(skip.kind);
    std::vector<ScanCoverage> added = gate.coverage();
    if (added.empty()) return;  // nothing to compare the scan's own entries with
    std::unordered_set<std::string> present;
    for (const ScanCoverage& entry : result.coverage) present.insert(entry.id());
    for (ScanCoverage& entry : added) {
        // The insert fails for an id already held, so a place the scan reported itself, or the
        // gate lists twice, gets no second entry or issue.
        if (!present.insert(entry.id()).second) continue;
        result.issues.push_back(entry.url.path + " \u2014 " + entry.detail);
        result.coverage.push_back(std::move(entry));
    }
}

}  // namespace sorvel
