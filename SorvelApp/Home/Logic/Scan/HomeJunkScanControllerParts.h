// The pieces of work the Home scan controller keeps while a scan or a recheck runs.
#pragma once

#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "platform/CancellationError.h"

#include <cstdint>
#include <mutex>
#include <stop_token>

namespace sorvel {

// A scan or recheck as the main thread sees it: marked cancelled there, its worker sees the stop.
struct HomeJunkScanController::Task {
    bool cancelled = false;
    std::stop_source stop = {};

    void cancel() {
        cancelled = true;
        stop.request_stop();
    }
};

// One scan: what it started with, and what the worker hands back.
struct HomeJunkScanController::ScanRun {
    Uuid generation = {};
    std::shared_ptr<Task> task = {};
    std::optional<JunkCategory> category = {};
    bool deep = false;
    std::vector<std::string> exclusions = {};
    std::set<std::string> runningBundleIDs = {};
    std::vector<FileURL> additionalRoots = {};
    std::vector<ConfiguredStorageLocation> configuredLocations = {};
    // Written by the worker before it reports back.
    ApplicationInventoryResult inventory = {};
    double inventorySeconds = 0;
    std::optional<JunkScanResult> result = {};
    // What the result tells the cleanup engine, and a Full scan's snapshot for the history: made on the worker.
    InspectedStorageScan inspected = {};
    std::optional<StorageScanSnapshot> snapshot = {};
    // The comparison history the scan started with; a Full scan's worker makes the next one and the size changes.
    StorageHistory history = {};
    StorageHistory nextHistory = {};
    std::vector<StorageSizeChange> changes = {};
    // The Home screen's default selection of the result, made on the worker too.
    std::set<std::string> selection = {};
    std::shared_ptr<const HomeResultFigures> figures = {};
    std::exception_ptr error = {};
};

// Saves of the comparison history, one at a time, each numbered when it is asked for.
struct HomeJunkScanController::HistorySaves {
    std::mutex mutex;
    std::uint64_t asked = 0;  // main thread
    std::uint64_t written = 0;  // under `mutex`
};

}  // namespace sorvel
