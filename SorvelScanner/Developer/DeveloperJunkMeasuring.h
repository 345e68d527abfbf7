// The junk scanning's measuring as the developer scan uses it: the shared measuring of a scan's cleanable
// places and the recheck of one candidate. The junk scanning's own by default; tests give theirs.
#pragma once

#include "SorvelScanner/Junk/JunkCandidate.h"
#include "SorvelScanner/Junk/JunkScanResult.h"
#include "SorvelScanner/Junk/JunkScanTarget.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"
#include "platform/FileURL.h"

#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel {

class ProtectedDataGate;

struct DeveloperJunkMeasuring {
    // One call of the junk measuring: no discovery coverage, only the developer category, the final flag set,
    // and text progress and previews ignored.
    struct Request {
        std::vector<JunkScanTarget> targets;  // in ascending path order
        FileURL home;
        std::set<std::string> runningBundleIDs;
        std::vector<std::string> exclusions;
        RunningProcessSnapshot processes;
        // Told of each measuring event with the number of targets measured so far; other events are not passed.
        std::function<void(int completed)> measured;
        ProtectedDataGate* gate = nullptr;  // the scan's gate, for every guarded read
        std::stop_token stop;
    };
    using Measure = std::function<JunkScanResult(const Request& request)>;
    // Measures one candidate's place again through its recheck target; the result's candidates are its pieces
    // now (none when nothing is left). Throws ReviewFailure without a recheck target, CancellationError.
    using Recheck = std::function<JunkScanResult(
        const JunkCandidate& candidate, const FileURL& home, const std::set<std::string>& runningBundleIDs,
        const std::vector<std::string>& exclusions, const std::optional<RunningProcessSnapshot>& processes,
        std::stop_token stop)>;

    Measure measure;
    Recheck recheck;

    // The junk scanning's measuring and recheck, limited to the developer category.
    static DeveloperJunkMeasuring junkScanning();
};

}  // namespace sorvel
