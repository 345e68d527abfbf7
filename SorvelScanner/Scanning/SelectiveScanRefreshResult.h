// What a selective refresh hands back: the new tree, the places read again, and whether it had to scan everything.
#pragma once

#include <memory>
#include <vector>

#include "model/NodeStore.h"
#include "platform/FileURL.h"

namespace sorvel {

struct SelectiveScanRefreshResult {
    std::shared_ptr<NodeStore> store;  // finalised
    std::vector<FileURL> rescannedRoots;  // in the order processed; after a full scan just the scan root
    bool usedFullScan = false;
};

}  // namespace sorvel
