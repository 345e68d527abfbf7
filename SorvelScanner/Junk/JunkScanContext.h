// What a junk scan runs with besides its arguments: the caller's cancellation and protected-data gate, and
// the parts of the system a test may stand in for.
#pragma once

#include "SorvelScanner/RunningApps/RunningProcessSnapshot.h"
#include "SorvelScanner/Scanning/ScanProgress.h"
#include "model/FileIdentity.h"
#include "model/NodeStore.h"
#include "platform/FileURL.h"
#include "platform/Statx.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace sorvel {

class ParentFolderCache;
class ProtectedDataGate;

// Walks one folder location into a finished scan tree, as VolumeScanner::scan does.
using FolderWalk = std::function<std::shared_ptr<NodeStore>(
    const FileURL& root, const std::vector<std::string>& exclusions, const ScanProgressFunction& progress,
    std::stop_token stop, ProtectedDataGate* gate)>;

struct JunkScanContext {
    std::stop_token stop;  // the caller's cancellation
    ProtectedDataGate* gate = nullptr;  // the scan's protected-data gate; none reads directly. Borrowed.
    // The folder of the last identity read, kept for one pass; none opens the folder for each read. Borrowed.
    ParentFolderCache* folders = nullptr;

    // Stand-ins for tests; an empty member means the system's own.
    std::function<double()> uptime;  // monotonic seconds
    std::function<FileIdentity(const FileURL&)> readIdentity;  // the gate-aware no-follow identity read
    FolderWalk walkFolder;
    std::function<RunningProcessSnapshot()> runningProcesses;
    std::optional<FileURL> accountHome;  // the account's home from the password database
    std::optional<FileURL> systemLibrary;  // the Mac-wide library folder
    std::int64_t activeProcessors = 0;

    double now() const;
    // Throws CancellationError once the caller asked to stop.
    void checkCancellation() const;
    bool cancelled() const { return stop.stop_requested(); }
    // The location's identity without following links, through the gate when there is one.
    FileIdentity identity(const FileURL& url) const;
    // The no-follow status its identity is made from, read as identity reads; nothing when a stand-in reads the
    // identities (ask for the identity then).
    std::optional<StatxRecord> status(const FileURL& url) const;
    std::shared_ptr<NodeStore> walk(const FileURL& root, const std::vector<std::string>& exclusions,
                                    const ScanProgressFunction& progress) const;
    RunningProcessSnapshot processSnapshot() const;
    std::int64_t processors() const;
    FileURL userHome() const;

    // The same context with another gate.
    JunkScanContext withGate(ProtectedDataGate* other) const {
        JunkScanContext copy = *this;
        copy.gate = other;
        return copy;
    }
    // The same context reading through `kept`.
    JunkScanContext withFolders(ParentFolderCache* kept) const {
        JunkScanContext copy = *this;
        copy.folders = kept;
        return copy;
    }
};

}  // namespace sorvel
