// One Home scan: what it started with, and what the worker hands back.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeResultFigures.h"
#include "SorvelApp/Home/Logic/Scan/HomeScanTask.h"
#include "SorvelScanner/Applications/ApplicationInventoryResult.h"
#include "SorvelScanner/Cleanup/InspectedStorageScan.h"
#include "SorvelScanner/Junk/ConfiguredStorageLocation.h"
#include "SorvelScanner/Junk/JunkCategory.h"
#include "SorvelScanner/Junk/JunkScanResult.h"
#include "SorvelScanner/Storage/StorageScanSnapshot.h"
#include "SorvelScanner/Storage/StorageSizeChange.h"
#include "platform/FileURL.h"
#include "platform/HeapGrowth.h"
#include "platform/Uuid.h"

#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

// Never changed in place: a scan's worker reads the one it started with, and a save writes the one it was given.
using HomeStorageHistory = std::shared_ptr<const std::vector<StorageScanSnapshot>>;

struct HomeScanRun {
    Uuid generation = {};
    std::shared_ptr<HomeScanTask> task = {};
    std::optional<JunkCategory> category = {};
    bool deep = false;
    std::vector<std::string> exclusions = {};
    std::set<std::string> runningBundleIDs = {};
    std::vector<FileURL> additionalRoots = {};
    std::vector<ConfiguredStorageLocation> configuredLocations = {};
    // What the screen let go of as the run started (the last result and what was made of it): freed by the run's
    // worker before it walks, while no other of the scan's threads competes with it for the heaps.
    std::vector<std::shared_ptr<void>> released = {};
    // Written by the worker before it reports back.
    ApplicationInventoryResult inventory = {};
    double inventorySeconds = 0;
    std::optional<JunkScanResult> result = {};
    // The places the cleanup engine treated as inspected only when the run started.
    std::set<std::string> inspectedRoots = {};
    // What the result tells the cleanup engine, and a Full scan's snapshot for the history: made on the worker. Only
    // the coverage at or above `inspectedRoots` can change what the engine keeps, and only that is handed over.
    InspectedStorageScan inspected = {};
    std::optional<StorageScanSnapshot> snapshot = {};
    // The comparison history the scan started with; a Full scan's worker makes the next one and the size changes.
    HomeStorageHistory history = {};
    HomeStorageHistory nextHistory = {};
    std::vector<StorageSizeChange> changes = {};
    // The Home screen's default selection of the result, made on the worker too.
    std::set<std::string> selection = {};
    std::shared_ptr<const HomeResultFigures> figures = {};
    // The review list's own copy of the found locations, so that opening the list does not copy them.
    std::optional<std::vector<JunkCandidate>> reviewCopies = {};
    std::exception_ptr error = {};
    // The heaps' free pages go back only after the run and what it made are freed.
    HeapGrowth::Busy busy = {};
};

}  // namespace sorvel
