// What the Home scan controller asks of the system: the app inventory, the junk scans, the recheck, the
// running apps, and a worker thread to run on. Tests replace each of them.
#pragma once

#include "SorvelScanner/Applications/ApplicationInventoryResult.h"
#include "SorvelScanner/Cleanup/CleanupRunningApp.h"
#include "SorvelScanner/Junk/ConfiguredStorageLocation.h"
#include "SorvelScanner/Junk/DeepScanOptions.h"
#include "SorvelScanner/Junk/JunkCandidate.h"
#include "SorvelScanner/Junk/JunkScanCallbacks.h"
#include "SorvelScanner/Junk/JunkScanResult.h"
#include "SorvelScanner/JunkScan/JunkScan.h"
#include "platform/FileURL.h"

#include <functional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel {

// The inputs of the deep storage scan of a Full scan.
struct DeepScanRequest {
    FileURL home = {};
    ApplicationInventoryResult inventory = {};
    std::set<std::string> runningBundleIDs = {};
    std::vector<std::string> exclusions = {};
    DeepScanOptions options = {};
};

struct HomeScanOperations {
    // Worker-thread operations: each sees the caller's stop and may throw (CancellationError once stopped).
    std::function<ApplicationInventoryResult(const std::vector<FileURL>& roots,
                                             const std::vector<std::string>& exclusions, std::stop_token stop)>
        inventory;
    std::function<JunkScanResult(const JunkScanRequest& request, const JunkScanCallbacks& callbacks,
                                 std::stop_token stop)>
        junkScan;
    // The deep storage scan of a Full scan. Until one is plugged in a Full scan measures what the quick scan
    // measures, and its result says so (its mode stays quick).
    std::function<JunkScanResult(const DeepScanRequest& request, const JunkScanCallbacks& callbacks,
                                 std::stop_token stop)>
        deepScan;
    std::function<JunkScanResult(const JunkCandidate& location, const FileURL& home,
                                 const std::set<std::string>& runningBundleIDs,
                                 const std::vector<std::string>& exclusions, std::stop_token stop)>
        recheck;

    // Main-thread operations.
    // The identifiers every running app answers to.
    std::function<std::set<std::string>()> runningBundleIDs;
    CleanupRunningApp::Provider runningApps = {};
    std::function<std::vector<ConfiguredStorageLocation>(const FileURL& home)> configuredLocations;

    // Runs work on a worker thread; the answer stops it. Empty: the controller's own workers.
    std::function<std::stop_source(std::function<void(std::stop_token)> work)> startWorker;

    // The system's: the inventory, the junk scan, the deep storage scan and the recheck, the user's running apps
    // (none of them askable: the desktop's channels are the application's to add) and the process's environment.
    static HomeScanOperations system();
};

}  // namespace sorvel
