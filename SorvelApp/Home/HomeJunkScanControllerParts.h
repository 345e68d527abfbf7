// The pieces of work the Home scan controller keeps while a scan, a recheck or a quit wait runs.
#pragma once

#include "SorvelApp/Home/HomeJunkScanController.h"
#include "platform/CancellationError.h"

#include <cstdint>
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
    std::exception_ptr error = {};
};

// One wait for apps to quit, before a rescan or before a cleanup.
struct HomeJunkScanController::QuitWait {
    std::set<std::string> identifiers = {};
    bool forCleanup = false;
    std::optional<OperationLock::Token> token = {};
    // Checks after the first one.
    int checks = 0;
    bool cancelled = false;
    bool ended = false;
    std::set<std::int32_t> asked = {};
    // The last blocking apps found.
    std::vector<CleanupRunningApp> blocking = {};
    std::function<void(std::optional<CleanupQuitResult>)> done;
};

}  // namespace sorvel
