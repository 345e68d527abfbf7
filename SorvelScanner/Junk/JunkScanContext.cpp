#include "JunkScanContext.h"

#include "SorvelScanner/ProtectedDataAccess/ProtectedDataGate.h"
#include "model/ParentFolderCache.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "platform/CancellationError.h"
#include "platform/UserDirectories.h"

#include <chrono>

namespace sorvel {

namespace {

// About what one thread lists in the time the other workers take to start and meet the walk.
constexpr std::int64_t walkEntriesBeforeHelpers = 4096;

}  // namespace

double JunkScanContext::now() const {
    if (uptime) return uptime();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void JunkScanContext::checkCancellation() const { sorvel::checkCancellation(stop); }

FileIdentity JunkScanContext::identity(const FileURL& url) const {
    if (readIdentity) {
        checkCancellation();
        return readIdentity(url);
    }
    return ProtectedDataGate::readIdentity(url, gate, stop, folders);
}

std::optional<StatxRecord> JunkScanContext::status(const FileURL& url) const {
    if (readIdentity) return std::nullopt;
    if (folders) return ProtectedDataGate::readStatus(url, gate, stop, *folders);
    ParentFolderCache own;
    return ProtectedDataGate::readStatus(url, gate, stop, own);
}

std::shared_ptr<NodeStore> JunkScanContext::walk(const FileURL& root, const std::vector<std::string>& exclusions,
                                                 const ScanProgressFunction& progress) const {
    if (walkFolder) return walkFolder(root, exclusions, progress, stop, gate);
    // Most junk locations are small: they are read on this thread alone, and only a large one starts the
    // other workers, once it has shown its size.
    return VolumeScanner(VolumeScanner::resolvedWorkerCount(0, processors()), {}, walkEntriesBeforeHelpers)
        .scan(root, exclusions, progress, stop, gate);
}

RunningProcessSnapshot JunkScanContext::processSnapshot() const {
    return runningProcesses ? runningProcesses() : RunningProcesses::snapshot();
}

std::int64_t JunkScanContext::processors() const {
    return activeProcessors > 0 ? activeProcessors : VolumeScanner::activeProcessorCount();
}

FileURL JunkScanContext::userHome() const { return accountHome ? *accountHome : accountHomeDirectory(); }

}  // namespace sorvel
