#include "SorvelApp/Home/Logic/Scan/HomeScanOperations.h"
#include "SorvelApp/Home/Logic/Scan/HomeAbsentPlaces.h"

#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Junk/JunkRecheck.h"
#include "SorvelScanner/Junk/RunningAppOwnership.h"
#include "SorvelScanner/RunningApps/RunningApplication.h"
#include "SorvelScanner/Storage/DeepStorageScan.h"

#include <map>

extern char** environ;

namespace sorvel {

namespace {

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const auto equals = text.find('=');
        if (equals != std::string::npos) variables.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return variables;
}

}  // namespace

HomeScanOperations HomeScanOperations::system() {
    HomeScanOperations operations;
    operations.inventory = [](const std::vector<FileURL>& roots, const std::vector<std::string>& exclusions,
                              std::stop_token stop) { return ApplicationInventory::scan(roots, exclusions, stop); };
    operations.junkScan = [](const JunkScanRequest& request, const JunkScanCallbacks& callbacks, std::stop_token stop) {
        JunkScanContext context;
        context.stop = stop;
        JunkScanResult result = JunkScan::scan(request, callbacks, context);
        HomeAbsentPlaces::leaveOut(result, {});
        return result;
    };
    operations.deepScan = [](const DeepScanRequest& request, const JunkScanCallbacks& callbacks, std::stop_token stop) {
        JunkScanContext context;
        context.stop = stop;
        JunkScanResult result = DeepStorageScan::scan(request.home, request.inventory, request.runningBundleIDs,
                                                      request.exclusions, request.options, callbacks, context);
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
