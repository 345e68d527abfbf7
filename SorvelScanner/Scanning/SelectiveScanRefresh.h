// A new tree from a previous one, reading again only what changed, with a scanner's scans where it must read.
#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "ScanProgress.h"
#include "SelectiveScanRefreshResult.h"
#include "VolumeScanner.h"
#include "model/NodeStore.h"
#include "platform/FileURL.h"

namespace sorvel {

class ProtectedDataGate;

// A new tree equal to a fresh scan of the snapshot's root, reading again only the subtrees at `changedURLs`
// and the status of the directories above them; falls back to a full scan where it must and says so. Reads the
// snapshot without changing it and builds a new store; calls from several threads may run at once.
// Throws ScanError::cannotOpenRoot (with "Previous scan" for an unusable snapshot, else the path that
// vanished or changed), IdentityError, the scans' errors, or CancellationError.
SelectiveScanRefreshResult
selectiveScanRefresh(const VolumeScanner& scanner, const std::shared_ptr<const NodeStore>& snapshot,
                     const std::vector<FileURL>& changedURLs, const std::vector<std::string>& exclusions,
                     const std::vector<std::string>& previousExclusions, const ScanProgressFunction& progress = {},
                     std::stop_token stop = {}, ProtectedDataGate* gate = nullptr);

}  // namespace sorvel
