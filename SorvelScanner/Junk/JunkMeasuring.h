// The measuring stage of every junk scan: each discovered location measured on disk, checked against the
// deletion policy and turned into candidates with manifests, coverage, issues, counted bytes and timings.
#pragma once

#include "JunkCategory.h"
#include "JunkScanCallbacks.h"
#include "JunkScanContext.h"
#include "JunkScanResult.h"
#include "JunkScanTarget.h"
#include "SorvelScanner/Coverage/ScanCoverage.h"
#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"
#include "platform/FileURL.h"

#include <set>
#include <string>
#include <vector>

namespace sorvel {

struct JunkMeasuringRequest {
    std::vector<JunkScanTarget> targets;  // in discovery order
    std::vector<ScanCoverage> discoveryCoverage;
    FileURL home;
    std::set<std::string> runningBundleIDs;  // the apps running when the scan started
    std::vector<std::string> exclusions;
    RunningProcessSnapshot runningProcesses;
    std::set<JunkCategory> categories;  // targets of other categories are not measured
    bool allowsDescendantShortcut = true;  // false: every entry goes through the full policy
};

namespace JunkMeasuring {

// Measures the locations one after another, category by category in scan order, and returns the result with
// its candidates largest first. Only cancellation (the context's stop) ends it with an error, CancellationError,
// and then no result; every other failure is one location's coverage entry and issue. Runs on the calling
// thread; the folder walks and the parallel policy checks run threads of their own that end before the next
// location starts, and single files are read and checked on them a batch ahead, merged in order by the run.
JunkScanResult measureJunkTargets(const JunkMeasuringRequest& request, const JunkScanCallbacks& callbacks,
                                  const JunkScanContext& context);

// The same measuring for the deep storage scan's junk pass: the closing `finishing` event is withheld, since the
// deep scan sends its own once its storage stage has ended.
JunkScanResult measureJunkTargetsForStorageScan(const JunkMeasuringRequest& request, const JunkScanCallbacks& callbacks,
                                                const JunkScanContext& context);

// The deep scan's timing callback with every `finishing` event left out.
std::function<void(const ScanTimingProgress&)> withoutFinishing(std::function<void(const ScanTimingProgress&)> timing);

}  // namespace JunkMeasuring

}  // namespace sorvel
