#include "JunkRecheck.h"

#include "JunkMeasuring.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"
#include "SorvelScanner/ReviewedDeletion/ReviewPlan.h"
#include "platform/CancellationError.h"
#include "platform/Statx.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string_view>

namespace sorvel::JunkScan {

namespace {

constexpr const char* needsNewScanText = "This result needs a new scan before it can be checked separately.";
constexpr const char* replacedVolumeText = "The original volume is disconnected or has been replaced.";
constexpr int walkFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

std::vector<std::string> pathComponents(const std::string& path) {
    std::vector<std::string> components;
    std::string_view rest = path;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view component = rest.substr(0, slash);
        if (!component.empty()) components.emplace_back(component);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return components;
}

// The open folder `directory` at `url` is still that folder and lies on the scanned volume.
bool parentStillOnVolume(int directory, const FileURL& url, const FileIdentity& expected,
                         const std::string& scanVolumeID) {
    const auto status = Statx::of(directory);
    if (!status || status->device != expected.device) throw ReviewFailure(replacedVolumeText);
    if (FileIdentity::read(url) != FileIdentity::fromStatx(*status)) throw ReviewFailure(replacedVolumeText);
    if (ReviewPlan::volumeID(url) != scanVolumeID) throw ReviewFailure(replacedVolumeText);
    return true;
}

}  // namespace

bool missingOnScanVolume(const JunkCandidate& candidate, const std::string& scanVolumeID) {
    const std::vector<std::string> components = pathComponents(candidate.url.path);
    if (components.empty() || candidate.url.path.find('\0') != std::string::npos) throw IdentityError::invalidPath();
    for (const std::string& component : components)
        if (component == "." || component == "..") throw IdentityError::invalidPath();

    UniqueFd directory(::open("/", walkFlags));
    if (!directory) throw IdentityError::unavailable();
    FileURL current("/", true);
    for (size_t i = 0; i < components.size(); ++i) {
        int error = 0;
        const auto status = Statx::at(directory.get(), components[i], &error);
        if (!status) {
            if (error == ENOENT) return parentStillOnVolume(directory.get(), current, candidate.identity, scanVolumeID);
            throw IdentityError::unavailable();
        }
        if (status->isSymbolicLink()) throw IdentityError::unavailable();
        if (i + 1 < components.size()) {
            UniqueFd next(::openat(directory.get(), components[i].c_str(), walkFlags));
            if (!next) throw IdentityError::unavailable();
            directory = std::move(next);
            current = current.appending(components[i], true);
            continue;
        }
        if (status->device != candidate.identity.device) throw ReviewFailure(replacedVolumeText);
        if (ReviewPlan::volumeID(candidate.url) != scanVolumeID) throw ReviewFailure(replacedVolumeText);
    }
    return false;
}

JunkScanResult recheck(const JunkCandidate& candidate, const FileURL& home,
                       const std::set<std::string>& runningBundleIDs, const std::vector<std::string>& exclusions,
                       const std::optional<RunningProcessSnapshot>& runningProcesses, const JunkScanContext& context) {
    if (!candidate.recheckTarget || !candidate.scanVolumeID) throw ReviewFailure(needsNewScanText);
    context.checkCancellation();

    std::unique_ptr<ProtectedDataGate> ownGate;
    ProtectedDataGate* gate = context.gate;
    if (!gate) {
        ownGate = std::make_unique<ProtectedDataGate>(home, ProtectedDataGate::defaultTimeout);
        gate = ownGate.get();
    }
    const JunkScanContext gated = context.withGate(gate);

    const bool gone = gate->guardedRead(
        candidate.url, [candidate, volume = *candidate.scanVolumeID] { return missingOnScanVolume(candidate, volume); },
        {}, context.stop);
    if (gone) {
        JunkScanResult result{{}, {}, 1, std::chrono::system_clock::now()};
        result.coverage.emplace_back(candidate.url, CoverageState::measured, "This location no longer exists.");
        return result;
    }

    JunkMeasuringRequest request;
    request.targets = {candidate.recheckTarget->repointed(candidate.url)};
    request.home = home;
    request.runningBundleIDs = runningBundleIDs;
    request.exclusions = exclusions;
    request.runningProcesses = runningProcesses ? *runningProcesses : gated.processSnapshot();
    request.categories = {candidate.category};
    request.allowsDescendantShortcut = true;
    JunkScanResult result = JunkMeasuring::measureJunkTargets(request, {}, gated);

    if (result.candidates.empty()) {
        for (const ScanCoverage& entry : result.coverage) {
            if (entry.state == CoverageState::measured) continue;
            result.candidates.push_back(candidate.invalidated(entry.detail));
            break;
        }
    }
    absorbProtectedDataGate(result, *gate);
    return result;
}

}  // namespace sorvel::JunkScan
