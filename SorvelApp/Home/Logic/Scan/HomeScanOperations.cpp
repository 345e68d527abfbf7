/*
 * Binds the scan operations to the scanner, the running apps and the process environment. Both
 * scans put their stop token into a context and filter absent places in two spots: in the
 * previews, through a wrapped callback, and in the final result. The recheck goes to the scanner
 * without that filter. startWorker stays empty.
 */
#include "SorvelApp/Home/Logic/Scan/HomeScanOperations.h"
#include "SorvelApp/Home/Logic/Scan/HomeAbsentPlaces.h"

#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Junk/JunkRecheck.h"
#include "SorvelScanner/Junk/RunningAppOwnership.h"
#include "SorvelScanner/RunningApps/RunningApplication.h"
#include "SorvelScanner/Storage/DeepStorageScan.h"

#include <map>
#include <memory>
#include <mutex>

extern char** environ;

namespace sorvel {

namespace {

// Splits at the first equals sign, so a value may contain more of them: "A=b=c" gives A the value
// "b=c". Entries without one are skipped, and emplace keeps the first of a repeated name.
std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos) variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

// A stopped scan keeps its previews' finished categories: they leave out absent places as its result does. Each
// new set of finished categories is looked at once, not again with every preview that shares it.
JunkScanCallbacks leavingOutAbsentPlaces(JunkScanCallbacks callbacks, std::vector<FileURL> chosenRoots) {
    // The wrapper below would throw on calling an empty function, so callbacks without a preview
    // pass unchanged.
    if (!callbacks.preview) return callbacks;
    // Held by a shared pointer because std::function needs a copyable lambda and a mutex cannot be
    // copied. Copies of the callback then share one lock and one remembered result.
    struct Last {
        std::mutex mutex;
        std::shared_ptr<const JunkScanResult> seen, kept;
    };
    callbacks.preview = [preview = std::move(callbacks.preview), last = std::make_shared<Last>(),
                         chosenRoots = std::move(chosenRoots)](const JunkScanPreview& value) {
        JunkScanPreview shown = value;
        if (value.completedResult) {
            const std::lock_guard lock(last->mutex);
            // Compares pointers, not contents. Since seen also owns the result, its address cannot
            // be reused by a later one and mistaken for it.
            if (value.completedResult != last->seen) {
                last->seen = value.completedResult;
                last->kept = HomeAbsentPlaces::leftOut(value.completedResult, chosenRoots);
            }
            shown.completedResult = last->kept;
        }
        // Runs after the lock is released, so a slow receiver does not hold up another preview's
        // lookup.
        preview(shown);
    };
    return callbacks;
}

}  // namespace

HomeScanOperations HomeScanOperations::system() {
    HomeScanOperations operations;
    operations.inventory = [](const std::vector<FileURL>& roots, const std::vector<std::string>& exclusions,
                              std::stop_token stop) { return ApplicationInventory::scan(roots, exclusions, stop); };
    operations.junkScan = [](const JunkScanRequest& request, const JunkScanCallbacks& callbacks, std::stop_token stop) {
        JunkScanContext context;
        context.stop = stop;
        JunkScanResult result = JunkScan::scan(request, leavingOutAbsentPlaces(callbacks, {}), context);
        HomeAbsentPlaces::leaveOut(result, {});
        return result;
    };
    operations.deepScan = [](const DeepScanRequest& request, const JunkScanCallbacks& callbacks, std::stop_token stop) {
        JunkScanContext context;
        context.stop = stop;
        // The same additional roots go to the preview filter and to the final one; with different
        // lists a place could show in the previews and be missing from the result, or the reverse.
        JunkScanResult result = DeepStorageScan::scan(
            request.home, request.inventory, request.runningBundleIDs, request.exclusions, request.options,
            leavingOutAbsentPlaces(callbacks, request.options.additionalRoots), context);
        HomeAbsentPlaces::leaveOut(result, request.options.additionalRoots);
        return result;
    };
    operations.recheck = [](const JunkCandidate& location, const FileURL& home,
                            const std::set<std::string>& runningBundleIDs, const std::vector<std::string>& exclusions,
                            std::stop_token stop) {
        JunkScanContext context;
        context.stop = stop;
        return JunkScan::recheck(location, home, runningBundleIDs, exclusions, std::nullopt, context);
    };
    operations.runningBundleIDs = [] {
        std::set<std::string> identifiers;
        for (const auto& application : RunningApplications::list()) {
            const auto owned = RunningAppOwnership::identifiers(application.bundleURL, application.bundleIdentifier);
            identifiers.insert(owned.begin(), owned.end());
        }
        return identifiers;
    };
    operations.runningApps = [] { return CleanupRunningApp::running(std::nullopt); };
    operations.configuredLocations = [](const FileURL& home) {
        return StorageConfiguration::discover(home, processEnvironment());
    };
    return operations;
}

}  // namespace sorvel
