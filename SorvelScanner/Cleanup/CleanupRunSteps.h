// The run of one cleanup, phase by phase: checking each request, revalidating their manifests, then deleting item
// by item. Its steps hand on to each other on the main thread and end the run through the cleanup engine.
#pragma once

#include "CleanupRequest.h"
#include "SorvelScanner/Applications/ProtectedUninstallResult.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedItem.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorvel {

class CleanupCoordinator;
struct CleanupRun;

namespace CleanupChecks {
struct Sources;
}  // namespace CleanupChecks

class CleanupRunSteps {
public:
    // What the steps need of the engine beyond its public members.
    struct Ending {
        // Ends a run and delivers its outcome.
        std::function<void(std::shared_ptr<CleanupRun>)> finish;
        // Posts a step to the main thread that runs only while the engine lives.
        std::function<void(std::function<void()>)> post;
    };

    // The engine must outlive the steps: it keeps them as a member.
    CleanupRunSteps(CleanupCoordinator& engine, Ending ending) : engine_(engine), ending_(std::move(ending)) {}
    CleanupRunSteps(const CleanupRunSteps&) = delete;
    CleanupRunSteps& operator=(const CleanupRunSteps&) = delete;

    // Starts the checks of a run the engine has set up; the engine's finish ends it.
    void start(std::shared_ptr<CleanupRun> run);

private:
    // With the running apps listed on a worker (or the failure of that listing), the checks begin.
    void startChecks(std::shared_ptr<CleanupRun> run, std::exception_ptr listing);
    void checkNext(std::shared_ptr<CleanupRun> run, std::size_t index, bool resumed = false);
    // The checks on the main thread read no process: a listing a check needs and the pass has not read is read on a
    // worker, then the request is checked again from its start.
    enum class Listing { processes, developer };
    struct ListingNeeded {
        Listing which;
    };
    // What a check reads in place of a listing the pass lacks: the failure of its last read, once, as the check
    // would have met it; otherwise the need to read it.
    [[noreturn]] static void missingListing(CleanupRun& run, Listing which);
    void readListing(std::shared_ptr<CleanupRun> run, std::size_t index, Listing which);
    // Why the administrator helper cannot take this request now, or nothing (also for ordinary items).
    std::optional<std::string> helperReadiness(const CleanupRequest& request, const FilePolicy& policy,
                                               const std::optional<std::string>& bundleID) const;
    void afterValidation(std::shared_ptr<CleanupRun> run, std::optional<std::string> failure,
                         std::optional<std::string> bundleID);
    void startRevalidation(std::shared_ptr<CleanupRun> run);
    void startChild(std::shared_ptr<CleanupRun> run);
    void childFinished(std::shared_ptr<CleanupRun> run, std::size_t index, std::optional<ReviewedItem> item,
                       std::string failure);
    void enterDeleting(std::shared_ptr<CleanupRun> run);
    void deleteNext(std::shared_ptr<CleanupRun> run, std::size_t index);
    void removeItem(std::shared_ptr<CleanupRun> run, std::size_t index);
    // The item's running owners and tools observed again, in the background; its removal goes on when they let it.
    void preflightItem(std::shared_ptr<CleanupRun> run, std::size_t index);
    // Off the main thread: the refusal of that check, or nothing.
    std::exception_ptr checkBeforeRemoval(CleanupRun& run, std::size_t index);
    // An item the reviewed deletion removes with no move record, administrator helper or uninstall around it.
    static bool ordinary(const CleanupRun& run, std::size_t index);
    // Checks and removes ordinary items from `first` on, one after another in the background, then records them
    // and goes on with the loop.
    void removeOrdinary(std::shared_ptr<CleanupRun> run, std::size_t first);
    // The relocation engine's guard of a move's kept original or drive copy, run in the background under the move's
    // item lock, which the run then holds until the removal is recorded; the item's removal goes on when it passes.
    void proveRetirement(std::shared_ptr<CleanupRun> run, std::size_t index);
    // That item refused before anything of it was touched; its lock is let go and the next item follows.
    void refuseRetirement(std::shared_ptr<CleanupRun> run, std::size_t index, std::exception_ptr error);
    void removalFinished(std::shared_ptr<CleanupRun> run, std::size_t index, std::exception_ptr error,
                         std::optional<ProtectedUninstall::Result> helper);
    void recordSuccess(CleanupRun& run, std::size_t index);
    void recordItemFailure(CleanupRun& run, std::size_t index, std::exception_ptr error, bool duringCheck);
    // What the per-request checks read of the engine.
    CleanupChecks::Sources checkSources() const;

    CleanupCoordinator& engine_;
    Ending ending_;
};

}  // namespace sorvel
