// The junk scans of the user's account: discovery, then measuring, under a protected-data gate.
#pragma once

#include "SorvelScanner/Applications/InstalledApplication.h"
#include "SorvelScanner/Junk/DeepScanOptions.h"
#include "SorvelScanner/Junk/JunkCategory.h"
#include "SorvelScanner/Junk/JunkScanCallbacks.h"
#include "SorvelScanner/Junk/JunkScanContext.h"
#include "SorvelScanner/Junk/JunkScanResult.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"
#include "platform/FileURL.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

struct JunkScanRequest {
    FileURL home;
    std::set<std::string> installedBundleIDs;
    std::set<std::string> runningBundleIDs;  // running apps count as installed for discovery
    std::vector<std::string> exclusions;
    std::optional<RunningProcessSnapshot> runningProcesses;  // none: one snapshot is taken after discovery
    std::vector<InstalledApplication> applications;
    bool includeSystemLocations = false;  // also the Mac-wide caches
    std::set<JunkCategory> categories;
};

namespace JunkScan {

// The quick junk scan the Home scan runs: under the context's gate, or a 5-second gate of its own that lives for
// this call only. Sends `stage` discovery, then `stage` measuringJunk, the measuring's events and one
// `finishing`. Only cancellation (CancellationError) ends it with an error, and then no result.
JunkScanResult scan(const JunkScanRequest& request, const JunkScanCallbacks& callbacks,
                    const JunkScanContext& context = {});

// The two stages and the completion of the result with `gate`, which the caller has made the context's gate (or
// which becomes it here); the result takes every record the gate holds, also those from before the scan.
JunkScanResult scanUnderGate(ProtectedDataGate& gate, const JunkScanRequest& request,
                             const JunkScanCallbacks& callbacks, const JunkScanContext& context);

// The deep storage scan's junk pass, under the context's gate or a 5-second gate of its own: every category, the
// applications' bundle identifiers as the installed ones, the device-backup folder added to the exclusions (the
// deep scan measures it in its own stage), the system locations when the options include the shared ones, a
// process snapshot taken after discovery, and no `finishing` event, which the deep scan sends once it ends.
JunkScanResult storageScanPass(const FileURL& home, const std::set<std::string>& runningBundleIDs,
                               const std::vector<std::string>& exclusions,
                               const std::vector<InstalledApplication>& applications, const DeepScanOptions& options,
                               const JunkScanCallbacks& callbacks, const JunkScanContext& context = {});

// Every category, every entry checked with the full policy, no running apps or processes, no gate, nothing
// reported while it runs.
JunkScanResult scanWithFullPolicy(const FileURL& home, const std::vector<std::string>& exclusions,
                                  const JunkScanContext& context = {});

}  // namespace JunkScan

}  // namespace sorvel
