#include "DeveloperJunkMeasuring.h"

#include "SorvelScanner/Junk/JunkMeasuring.h"
#include "SorvelScanner/Junk/JunkRecheck.h"

namespace sorvel {

DeveloperJunkMeasuring DeveloperJunkMeasuring::junkScanning() {
    DeveloperJunkMeasuring junk;
    junk.measure = [](const Request& request) {
        JunkMeasuringRequest measuring{request.targets,
                                       {},
                                       request.home,
                                       request.runningBundleIDs,
                                       request.exclusions,
                                       request.processes,
                                       {JunkCategory::developer},
                                       true};
        JunkScanCallbacks callbacks;
        if (request.measured) {
            callbacks.timing = [measured = request.measured](const ScanTimingProgress& event) {
                if (event.kind == ScanTimingProgress::Case::measuring) measured(static_cast<int>(event.completed));
            };
        }
        JunkScanContext context;
        context.stop = request.stop;
        context.gate = request.gate;
        return JunkMeasuring::measureJunkTargets(measuring, callbacks, context);
    };
    junk.recheck = [](const JunkCandidate& candidate, const FileURL& home,
                      const std::set<std::string>& runningBundleIDs, const std::vector<std::string>& exclusions,
                      const std::optional<RunningProcessSnapshot>& processes, std::stop_token stop) {
        JunkScanContext context;
        context.stop = std::move(stop);
        return JunkScan::recheck(candidate, home, runningBundleIDs, exclusions, processes, context);
    };
    return junk;
}

}  // namespace sorvel
