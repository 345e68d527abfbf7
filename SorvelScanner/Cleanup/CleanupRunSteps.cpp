// The phases of one cleanup run: checking, revalidation, deleting item by item.
#include "CleanupRunSteps.h"
#include "CleanupCoordinator.h"
#include "platform/FailureText.h"
#include "platform/SaturatingMath.h"

#include "CleanupRun.h"
#include "SorvelScanner/Applications/ProtectedUninstall.h"
#include "SorvelScanner/Applications/SystemJunk.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "SorvelScanner/Relocation/Relocation.h"
#include "SorvelScanner/Relocation/RelocationCopyLog.h"
#include "SorvelScanner/ReviewedDeletion/DeletionFailure.h"
#include "SorvelScanner/ReviewedDeletion/ReviewedDeletion.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <utility>

namespace sorvel {

namespace {

constexpr std::size_t yieldEvery = 32;
constexpr auto turnBudget = std::chrono::milliseconds(8);
// Ordinary items removed on one worker before the main thread records them and shows the progress.
constexpr std::size_t batchItems = 512;
constexpr auto batchBudget = std::chrono::milliseconds(100);

// The administrator helper's removals, as handed to the engine.
const std::optional<CleanupCoordinator::PrivilegedRemoval>& helperRemoval(const CleanupCoordinator& engine) {
    return engine.providers().privilegedRemoval;
}

}  // namespace

// Start and checking

CleanupChecks::Sources CleanupRunSteps::checkSources() const {
    return {engine_.home(), engine_.requiredOwnerPaths(), engine_.providers().runningProcesses,
            engine_.providers().developerProcesses};
}

void CleanupRunSteps::start(std::shared_ptr<CleanupRun> run) {
    // A stop before the run began ends it at once.
    if (engine_.cancellationRequested.get()) return ending_.finish(run);
    // An uninstall is checked against a fresh inventory first.
    if (!run->application) return afterValidation(run, std::nullopt, std::nullopt);
    auto found = std::make_shared<std::vector<InstalledApplication>>();
    auto error = std::make_shared<std::exception_ptr>();
    engine_.background(
        [lister = engine_.providers().installedApplications, root = *run->application, found, error] {
            try {
                *found = lister(root);
            } catch (...) {
                *error = std::current_exception();
            }
        },
        [this, run, found, error] {
            if (*error) return afterValidation(run, failureText(*error), std::nullopt);
            const std::string changed = "The selected application changed or is protected. Refresh the inventory.";
            if (found->size() != 1) return afterValidation(run, changed, std::nullopt);
            const InstalledApplication& app = found->front();
            auto request = std::find_if(run->requests.begin(), run->requests.end(),
                                        [&](const CleanupRequest& r) { return r.url.path == run->application->path; });
            const bool valid = request != run->requests.end() && app.identity == request->expected && app.bundleID &&
                               request->ownerBundleID && *app.bundleID == *request->ownerBundleID &&
                               !app.isSystemApplication();
            if (!valid) return afterValidation(run, changed, std::nullopt);
            afterValidation(run, std::nullopt, app.bundleID);
        });
}

void CleanupRunSteps::afterValidation(std::shared_ptr<CleanupRun> run, std::optional<std::string> failure,
                                      std::optional<std::string> bundleID) {
    if (failure) {
        for (const auto& request : run->requests)
            run->record(request, CleanupStatus::blocked, "Uninstall stopped before making changes: " + *failure);
        return ending_.finish(run);
    }
    run->applicationBundleID = std::move(bundleID);
    run->outcomes.clear();
    // Apps and tools may have started since the review: the run begins with a fresh listing, read on a worker as
    // it may wait on busy processes. The run waits for it, so its identifier cache has one user at a time.
    auto error = std::make_shared<std::exception_ptr>();
    engine_.background(
        [forget = engine_.providers().forgetProcesses, applications = engine_.providers().runningApplications, run,
         error] {
            try {
                forget();
                run->ownerApps = CleanupChecks::observedOwners(applications(), run->identifiers);
            } catch (...) {
                *error = std::current_exception();
            }
        },
        [this, run, error] { startChecks(run, *error); }, false);
}

void CleanupRunSteps::startChecks(std::shared_ptr<CleanupRun> run, std::exception_ptr listing) {
    try {
        if (listing) std::rethrow_exception(listing);
    } catch (const RunningApplicationsUnreadable& error) {
        // Without the whole list an owner that runs could be missed: nothing is removed.
        for (const auto& request : run->requests)
            run->record(request, CleanupStatus::blocked, std::string("Not deleted: ") + error.what());
        return ending_.finish(run);
    }
    run->slots = {};
    run->listingFailure = nullptr;
    run->basePolicy = engine_.currentPolicy();
    run->prepared.clear();
    // Made once: growing it moved every policy checked so far, in one turn, each time it doubled.
    run->prepared.reserve(run->requests.size());
    engine_.report(CleanupProgress{CleanupProgress::Phase::checking, 0, static_cast<std::int64_t>(run->requests.size()),
                                   0, run->bytesTotal});
    checkNext(run, 0);
}

void CleanupRunSteps::missingListing(CleanupRun& run, Listing which) {
    if (run.listingFailure) std::rethrow_exception(std::exchange(run.listingFailure, nullptr));
    throw ListingNeeded{which};
}

void CleanupRunSteps::readListing(std::shared_ptr<CleanupRun> run, std::size_t index, Listing which) {
    engine_.background(
        [processes = engine_.providers().runningProcesses, developer = engine_.providers().developerProcesses, run,
         which] {
            try {
                if (which == Listing::processes)
                    run->slots.processes = processes();
                else
                    run->slots.developer = developer();
            } catch (...) {
                run->listingFailure = std::current_exception();
            }
        },
        [this, run, index] { checkNext(run, index, true); }, false);
}

void CleanupRunSteps::checkNext(std::shared_ptr<CleanupRun> run, std::size_t index, bool resumed) {
    const auto turnStarted = std::chrono::steady_clock::now();
    // The pass reads no process on this thread: a listing it lacks is read on a worker (readListing).
    const std::function<RunningProcessSnapshot()> processes = [&run]() -> RunningProcessSnapshot {
        missingListing(*run, Listing::processes);
    };
    const std::function<DeveloperProcessSnapshot()> developer = [&run]() -> DeveloperProcessSnapshot {
        missingListing(*run, Listing::developer);
    };
    const CleanupChecks::Sources sources{engine_.home(), engine_.requiredOwnerPaths(), processes, developer};
    for (; index < run->requests.size(); ++index, resumed = false) {
        // Let the interface breathe before every 32nd request, the first one included, and whenever a turn ran
        // long: each request's policy is its own copy of the base policy.
        const bool due = index % yieldEvery == 0 || std::chrono::steady_clock::now() - turnStarted > turnBudget;
        if (due && !resumed) {
            ending_.post([this, run, index] { checkNext(run, index, true); });
            return;
        }
        // A stop ends the checks before the next request.
        if (engine_.cancellationRequested.get()) return ending_.finish(run);
        const CleanupRequest& request = run->requests[index];
        try {
            // Running owners and tools, for the request and the project requests it covers.
            CleanupChecks::preflight(sources, request.url, run->ownerApps, run->slots, request.projectRoot);
            auto nested = run->nestedProjects.find(request.url.path);
            if (nested != run->nestedProjects.end())
                for (const auto& [url, project] : nested->second)
                    CleanupChecks::preflight(sources, url, run->ownerApps, run->slots, project);
            // Its own policy and the administrator helper.
            auto policy = CleanupChecks::requestPolicy(request, *run->basePolicy, run->applicationBundleID,
                                                       helperRemoval(engine_), engine_.journalsDirectory());
            if (auto refusal = helperReadiness(request, policy, run->applicationBundleID))
                throw ReviewFailure(*refusal);
            run->prepared.emplace_back(index, std::move(policy));
        } catch (const ListingNeeded& needed) {
            return readListing(run, index, needed.which);
        } catch (...) {
            run->record(request, CleanupStatus::blocked, "Not deleted: " + failureText(std::current_exception()));
        }
    }
    startRevalidation(run);
}

std::optional<std::string> CleanupRunSteps::helperReadiness(const CleanupRequest& request, const FilePolicy& policy,
                                                            const std::optional<std::string>& bundleID) const {
    // Asked only for the items that need the helper: an ordinary item passes without calling it.
    auto ready = [this] {
        return helperRemoval(engine_) && helperRemoval(engine_)->isReady && helperRemoval(engine_)->isReady();
    };
    if (request.systemJunk) {
        if (!ready())
            return "Mac-wide caches, logs and leftovers need Sorvel's administrator helper. Turn it on in Settings › "
                   "Scan & safety, then try again.";
        return SystemJunk::refusal(request.url, request.expected, *request.systemJunk, helperRemoval(engine_)->library,
                                   helperRemoval(engine_)->rootOwner, SystemJunk::exists);
    }
    if (policy.protectedBundleAccess) {
        if (!ready())
            return "This app was installed with administrator rights. Set up Sorvel's administrator helper in Apps, "
                   "then try again.";
        return ProtectedUninstall::refusal(request.url, request.expected, bundleID,
                                           helperRemoval(engine_)->applications, helperRemoval(engine_)->rootOwner);
    }
    return std::nullopt;
}

// Revalidation

void CleanupRunSteps::startRevalidation(std::shared_ptr<CleanupRun> run) {
    // Requests refused above count as checked.
    run->checkedCount = static_cast<std::int64_t>(run->requests.size() - run->prepared.size());
    run->checkedBytes = 0;
    run->nextChild = 0;
    run->inFlight = 0;
    if (!engine_.cancellationRequested.get()) {
        const std::size_t first = std::min(CleanupCoordinator::revalidationWindow, run->prepared.size());
        for (std::size_t i = 0; i < first; ++i) startChild(run);
    }
    if (run->inFlight == 0) enterDeleting(run);
}

void CleanupRunSteps::startChild(std::shared_ptr<CleanupRun> run) {
    const auto& [index, policy] = run->prepared[run->nextChild++];
    ++run->inFlight;
    auto item = std::make_shared<std::optional<ReviewedItem>>();
    auto failure = std::make_shared<std::string>();
    engine_.background(
        [replacement = engine_.providers().manifest, request = run->requests[index], policy = policy, work = run->work,
         stop = run->children.get_token(), item, failure] {
            try {
                *item = replacement ? replacement(request, policy)
                                    : CleanupChecks::reviewedManifest(request, policy, work.get(), stop);
            } catch (...) {
                *failure = failureText(std::current_exception());
            }
        },
        [this, run, index = index, item, failure] { childFinished(run, index, std::move(*item), *failure); }, false);
}

void CleanupRunSteps::childFinished(std::shared_ptr<CleanupRun> run, std::size_t index,
                                    std::optional<ReviewedItem> item, std::string failure) {
    --run->inFlight;
    // 14a. A stop drops this and every later result and cancels the rest.
    if (run->droppingResults || engine_.cancellationRequested.get()) {
        if (!run->droppingResults) {
            run->droppingResults = true;
            run->children.request_stop();
        }
    } else {
        // The run's paths are distinct (the entry keeps one request per path): the index names the request.
        const CleanupRequest& request = run->requests[index];
        // 14b.
        if (item)
            run->reviewedItems.insert_or_assign(request.url.path, std::move(*item));
        else
            run->record(request, CleanupStatus::blocked, "Not deleted: " + failure);
        // 14c, d.
        run->checkedCount += 1;
        run->checkedBytes = SaturatingMath::addBytes(run->checkedBytes, request.bytes);
        engine_.report(CleanupProgress{CleanupProgress::Phase::checking, run->checkedCount,
                                       static_cast<std::int64_t>(run->requests.size()), run->checkedBytes,
                                       run->bytesTotal});
        // 14e. Keep the window full.
        if (run->nextChild < run->prepared.size()) startChild(run);
    }
    // Every started child has ended.
    if (run->inFlight == 0) enterDeleting(run);
}

// Deleting

void CleanupRunSteps::enterDeleting(std::shared_ptr<CleanupRun> run) {
    if (engine_.cancellationRequested.get()) return ending_.finish(run);
    // An uninstall deletes nothing unless every one of its items passed.
    if (run->application) {
        const bool passes = run->reviewedItems.count(run->application->path) != 0 && run->outcomes.empty();
        if (!passes) {
            for (const auto& request : run->requests) {
                if (run->outcomes.count(request.url.path)) continue;
                run->record(request, CleanupStatus::blocked,
                            "Uninstall stopped before making changes because its selection could not be validated.");
            }
            return ending_.finish(run);
        }
    }
    // Each item is deleted under the policy it was checked with, found where the checks left it.
    run->deletedBytes = 0;
    run->appRemovalUnconfirmed = false;
    deleteNext(run, 0);
}

void CleanupRunSteps::deleteNext(std::shared_ptr<CleanupRun> run, std::size_t index) {
    for (; index < run->requests.size(); ++index) {
        if (engine_.cancellationRequested.get()) return ending_.finish(run);
        const CleanupRequest& request = run->requests[index];
        // Refused earlier, or its revalidation was dropped.
        if (!run->reviewedItems.count(request.url.path) || !run->itemPolicy(index)) continue;
        engine_.report(CleanupProgress{CleanupProgress::Phase::deleting, static_cast<std::int64_t>(index),
                                       static_cast<std::int64_t>(run->requests.size()), run->deletedBytes,
                                       run->bytesTotal});
        // Once the app itself could not be removed, its data stays.
        if (run->appRemovalUnconfirmed) {
            run->record(request, CleanupStatus::blocked,
                        "App removal was not confirmed. Associated data was retained.");
            continue;
        }
        // The removal step continues the loop when it is done.
        if (ordinary(*run, index)) return removeOrdinary(run, index);
        return removeItem(run, index);
    }
    ending_.finish(run);
}

bool CleanupRunSteps::ordinary(const CleanupRun& run, std::size_t index) {
    const CleanupRequest& request = run.requests[index];
    const FilePolicy* policy = run.itemPolicy(index);
    return !run.application && !request.retirement && !request.systemJunk && policy && !policy->protectedBundleAccess &&
           run.reviewedItems.count(request.url.path) != 0;
}

void CleanupRunSteps::removeOrdinary(std::shared_ptr<CleanupRun> run, std::size_t first) {
    // Ordinary items, one after another on one worker, each checked right before its removal: a trip through the
    // main thread and a thread of its own for each item cost more than its removal on a busy machine, and a thread
    // that steps back for the interface gets a tenth of a core beside busy processes, which rm -rf would not. The
    // batch ends after a while, so the progress moves and the records are kept in the main thread's turns.
    std::vector<std::size_t> batch;
    for (std::size_t index = first; index < run->requests.size() && batch.size() < batchItems; ++index) {
        if (!run->reviewedItems.count(run->requests[index].url.path) || !run->itemPolicy(index)) continue;
        if (!ordinary(*run, index)) break;
        batch.push_back(index);
    }
    struct Removed {
        std::size_t index;
        std::exception_ptr error;
        bool duringCheck;
    };
    auto removed = std::make_shared<std::vector<Removed>>();
    engine_.background(
        [this, run, batch, removed, remove = engine_.providers().remove] {
            const auto started = std::chrono::steady_clock::now();
            auto stopped = [&run] {
                try {
                    run->work->checkCancellation();
                    return false;
                } catch (...) {
                    return true;
                }
            };
            for (const std::size_t index : batch) {
                if (!removed->empty() && std::chrono::steady_clock::now() - started > batchBudget) return;
                // A stop before the item, or while its check ran, leaves it as it is.
                if (stopped()) return;
                if (auto refusal = checkBeforeRemoval(*run, index)) {
                    removed->push_back({index, refusal, true});
                    continue;
                }
                if (stopped()) return;
                const ReviewedItem& item = run->reviewedItems.at(run->requests[index].url.path);
                std::exception_ptr error;
                try {
                    if (remove)
                        remove(item, *run->itemPolicy(index));
                    else
                        ReviewedDeletion::remove(item, *run->itemPolicy(index), run->work.get());
                } catch (...) {
                    error = std::current_exception();
                }
                removed->push_back({index, error, false});
            }
        },
        [this, run, first, batch, removed] {
            run->journal.reset();
            run->removalRecorded = false;
            for (const Removed& item : *removed) {
                if (item.duringCheck)
                    recordItemFailure(*run, item.index, item.error, true);
                else
                    removalFinished(run, item.index, item.error, std::nullopt);
            }
            // The first item not taken up, or the one after the last taken.
            std::size_t next = first;
            if (!removed->empty()) next = removed->back().index + 1;
            deleteNext(run, next);
        },
        false);
}

void CleanupRunSteps::removeItem(std::shared_ptr<CleanupRun> run, std::size_t index) {
    if (run->preflighted != index) return preflightItem(run, index);
    run->preflighted.reset();
    const CleanupRequest& request = run->requests[index];
    const ReviewedItem& item = run->reviewedItems.at(request.url.path);
    const FilePolicy& policy = *run->itemPolicy(index);
    run->journal = request.retirement;
    run->removalRecorded = false;

    enum class Path { ordinary, application, system };
    Path path = Path::ordinary;
    try {
        // The move record, proved against both sides of the move, then recorded as removing (an active move's as
        // retiring) before anything is touched: a stop part-way is then finished by recovery, never taken for whole.
        if (request.retirement) {
            run->journal = CleanupChecks::verifyMoveRecord(request, engine_.journalsDirectory());
            if (run->proved != index) return proveRetirement(run, index);
            run->proved.reset();
            if (run->journal->phase == RelocationPhase::active) run->journal->phase = RelocationPhase::retiring;
            run->journal->removing =
                request.url.path == run->journal->destination.path ? run->journal->destination : run->journal->backup;
            Relocation::save(*run->journal, engine_.journalsDirectory());
            run->removalRecorded = true;
        }

        // The removal path.
        auto root = item.inventory().find("");
        if (request.systemJunk) {
            path = Path::system;
            if (!helperRemoval(engine_) || root == item.inventory().end() ||
                root->second.owner != helperRemoval(engine_)->rootOwner || !helperRemoval(engine_)->isReady ||
                !helperRemoval(engine_)->removeSystem || !helperRemoval(engine_)->isReady())
                throw ReviewFailure("Sorvel's administrator helper isn't on. Nothing was deleted.");
        } else if (policy.protectedBundleAccess) {
            path = Path::application;
            if (!helperRemoval(engine_) || !run->applicationBundleID || root == item.inventory().end() ||
                root->second.owner != helperRemoval(engine_)->rootOwner || !helperRemoval(engine_)->isReady ||
                !helperRemoval(engine_)->remove || !helperRemoval(engine_)->isReady())
                throw ReviewFailure("Sorvel's administrator helper isn't set up. Nothing was deleted.");
        }
    } catch (...) {
        recordItemFailure(*run, index, std::current_exception(), true);
        run->itemLock.reset();
        return deleteNext(run, index + 1);
    }

    auto error = std::make_shared<std::exception_ptr>();
    auto helper = std::make_shared<std::optional<ProtectedUninstall::Result>>();
    std::function<void()> removal;
    switch (path) {
    case Path::system:
        removal = [removeSystem = helperRemoval(engine_)->removeSystem, item, kind = *request.systemJunk, helper] {
            *helper = removeSystem(item, kind);
        };
        break;
    case Path::application:
        removal = [remove = helperRemoval(engine_)->remove, item, bundleID = *run->applicationBundleID, helper] {
            *helper = remove(item, bundleID);
        };
        break;
    case Path::ordinary:
        // A drive copy's marker file names it as the move's copy: it goes last.
        removal = [replacement = engine_.providers().remove,
                   item = run->journal && request.url.path == run->journal->destination.path
                              ? item.withLast(Relocation::copyMarkerName(*run->journal))
                              : item,
                   policy, work = run->work] {
            if (replacement)
                replacement(item, policy);
            else
                ReviewedDeletion::remove(item, policy, work.get());
        };
        break;
    }
    engine_.background(
        [removal = std::move(removal), error] {
            try {
                removal();
            } catch (...) {
                *error = std::current_exception();
            }
        },
        [this, run, index, error, helper] {
            removalFinished(run, index, *error, *helper);
            run->itemLock.reset();
            deleteNext(run, index + 1);
        });
}

std::exception_ptr CleanupRunSteps::checkBeforeRemoval(CleanupRun& run, std::size_t index) {
    // The listing may be one that served the items before (ProcessObservation); a refusal is given on a fresh one,
    // which then serves the items after (refusals in a row, by one running app, need no more). The run waits for the
    // check, so its slots and identifier cache have one user at a time.
    const CleanupRequest& request = run.requests[index];
    auto check = [&] {
        const auto owners = CleanupChecks::observedOwners(engine_.providers().runningApplications(), run.identifiers);
        run.slots = {};
        CleanupChecks::preflight(checkSources(), request.url, owners, run.slots, request.projectRoot);
        auto nested = run.nestedProjects.find(request.url.path);
        if (nested != run.nestedProjects.end())
            for (const auto& [url, project] : nested->second)
                CleanupChecks::preflight(checkSources(), url, owners, run.slots, project);
    };
    try {
        try {
            check();
            run.refusedAfresh = false;
        } catch (const ReviewFailure&) {
            // Right after a refusal the listing is the fresh one it was confirmed on, brought up to date.
            if (run.refusedAfresh) throw;
            engine_.providers().forgetProcesses();
            run.refusedAfresh = true;
            check();
            run.refusedAfresh = false;
        }
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void CleanupRunSteps::preflightItem(std::shared_ptr<CleanupRun> run, std::size_t index) {
    // Running owners and tools, observed again right before this item: off the main thread, as listing them may wait
    // on busy processes.
    auto error = std::make_shared<std::exception_ptr>();
    engine_.background([this, run, index, error] { *error = checkBeforeRemoval(*run, index); },
                       [this, run, index, error] {
                           if (*error) {
                               recordItemFailure(*run, index, *error, true);
                               run->itemLock.reset();
                               return deleteNext(run, index + 1);
                           }
                           // A stop while the check ran leaves the item as it is.
                           if (engine_.cancellationRequested.get()) {
                               run->itemLock.reset();
                               return ending_.finish(run);
                           }
                           run->preflighted = index;
                           removeItem(run, index);
                       });
}

void CleanupRunSteps::proveRetirement(std::shared_ptr<CleanupRun> run, std::size_t index) {
    const CleanupRequest& request = run->requests[index];
    // Held from the proof until the removal is recorded: no other Sorvel changes the move in between.
    try {
        run->itemLock.emplace(*run->journal);
    } catch (...) {
        return refuseRetirement(run, index, std::current_exception());
    }
    auto error = std::make_shared<std::exception_ptr>();
    // Walks (and on a drive without lasting inode numbers reads) what may be large: off the main thread, and the last
    // thing before the removal, which then checks the record again.
    engine_.background(
        [stored = *run->journal, url = request.url, item = run->reviewedItems.at(request.url.path),
         directory = engine_.journalsDirectory(), work = run->work, error] {
            try {
                const auto stop = [&work] { work->checkCancellation(); };
                if (url.path == stored.destination.path) {
                    Relocation::validateCopyRemoval(stored, directory, stop);
                    // What is removed is what was captured: nothing the capture met that the copy never held.
                    Relocation::validateCopyCapture(stored, item.inventory(), directory);
                } else {
                    Relocation::validateRetirement(stored, stop);
                }
            } catch (...) {
                *error = std::current_exception();
            }
        },
        [this, run, index, error] {
            if (*error) return refuseRetirement(run, index, *error);
            run->proved = index;
            removeItem(run, index);
        });
}

void CleanupRunSteps::refuseRetirement(std::shared_ptr<CleanupRun> run, std::size_t index, std::exception_ptr error) {
    // Refused before anything was touched, as the checks refuse.
    if (engine_.cancellationRequested.get())
        recordItemFailure(*run, index, error, true);
    else
        run->record(run->requests[index], CleanupStatus::blocked, "Not deleted: " + failureText(error));
    run->itemLock.reset();
    deleteNext(run, index + 1);
}

void CleanupRunSteps::removalFinished(std::shared_ptr<CleanupRun> run, std::size_t index, std::exception_ptr error,
                                      std::optional<ProtectedUninstall::Result> helper) {
    const CleanupRequest& request = run->requests[index];
    const bool privileged = request.systemJunk || run->itemPolicy(index)->protectedBundleAccess;
    if (!privileged) {
        if (error) return recordItemFailure(*run, index, error, false);
        return recordSuccess(*run, index);
    }
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const ProtectedUninstall::OutcomeUnknown& unknown) {
            run->record(request, CleanupStatus::unconfirmed, std::string("Deletion not confirmed: ") + unknown.what());
            run->appRemovalUnconfirmed = !request.systemJunk;
            return;
        } catch (...) {
            return recordItemFailure(*run, index, error, true);
        }
    }
    using Status = ProtectedUninstall::Result::Status;
    switch (helper ? helper->status : Status::failed) {
    case Status::deleted: return recordSuccess(*run, index);
    case Status::failed:
        run->record(request, helper && helper->removedContents ? CleanupStatus::unconfirmed : CleanupStatus::failed,
                    "Not deleted or deletion incomplete: " + (helper ? helper->message : std::string()));
        run->appRemovalUnconfirmed = !request.systemJunk;
        return;
    case Status::refused:
        return recordItemFailure(*run, index, std::make_exception_ptr(ReviewFailure(helper->message)), true);
    case Status::permissionDenied:
        return recordItemFailure(
            *run, index,
            std::make_exception_ptr(ReviewFailure(
                request.systemJunk
                    ? "macOS didn't allow the administrator helper to delete this item. Nothing was deleted."
                    : "macOS didn't allow the administrator helper to delete this app. In System Settings → "
                      "Privacy & Security → App Management, allow Sorvel, then try again.")),
            false);
    }
}

void CleanupRunSteps::recordSuccess(CleanupRun& run, std::size_t index) {
    const CleanupRequest& request = run.requests[index];
    run.deletedBytes = SaturatingMath::addBytes(run.deletedBytes, request.bytes);
    run.record(request, CleanupStatus::deleted,
               "Permanently deleted. This cannot be undone. Shared blocks and snapshots may still occupy space.",
               request.bytes);
    if (!run.journal) return;
    run.journal->removing.reset();
    if (request.url.path == run.journal->destination.path) {
        run.journal->destinationRemoved = true;
    } else {
        run.journal->backupRemoved = true;
        if (run.journal->phase == RelocationPhase::retiring) run.journal->phase = RelocationPhase::retired;
    }
    try {
        Relocation::save(*run.journal, engine_.journalsDirectory());
        // The copy step's log named a copy never verified; with the copy gone it names nothing.
        if (run.journal->destinationRemoved) RelocationCopyLog::remove(engine_.journalsDirectory(), run.journal->id);
    } catch (...) {
        run.record(request, CleanupStatus::unconfirmed,
                   "Permanently deleted, but the recovery record could not be saved. Inspect recovery records.",
                   request.bytes);
    }
}

void CleanupRunSteps::recordItemFailure(CleanupRun& run, std::size_t index, std::exception_ptr error,
                                        bool duringCheck) {
    const CleanupRequest& request = run.requests[index];
    const ReviewedItem& item = run.reviewedItems.at(request.url.path);
    // Untouched: the item reads as the manifest's root (both absent counts as untouched too).
    std::optional<FileIdentity> present;
    try {
        present = FileIdentity::read(item.url());
    } catch (...) {}
    std::optional<FileIdentity> reviewed;
    if (auto root = item.inventory().find(""); root != item.inventory().end()) reviewed = root->second;
    const bool unchanged = present && reviewed ? ReviewedDeletion::matches(*present, *reviewed) : present == reviewed;
    // Contents may be gone even where the item itself remains.
    bool removedContents = false;
    try {
        std::rethrow_exception(error);
    } catch (const DeletionFailure& failure) {
        removedContents = failure.removedContents();
    } catch (...) {}
    // What the failure leaves: untouched after a stop, refused during the check, else possibly gone or failed.
    CleanupStatus status;
    if (engine_.cancellationRequested.get() && unchanged && !removedContents)
        status = CleanupStatus::cancelled;
    else if (duringCheck)
        status = CleanupStatus::blocked;
    else if (removedContents || !unchanged)
        status = CleanupStatus::unconfirmed;
    else
        status = CleanupStatus::failed;
    const std::string text = failureText(error);
    run.record(request, status, "Not deleted or deletion incomplete: " + text);
    run.appRemovalUnconfirmed = run.application && run.application->path == request.url.path;
    // A move record this run advanced goes back, or says what may be gone.
    if (run.journal && run.removalRecorded) {
        run.journal->error = text;
        if (!removedContents && unchanged) {
            run.journal->removing.reset();
            if (run.journal->phase == RelocationPhase::retiring) run.journal->phase = RelocationPhase::active;
        }
        try {
            Relocation::save(*run.journal, engine_.journalsDirectory());
        } catch (...) {
            run.record(request, CleanupStatus::unconfirmed,
                       "The recovery record could not be updated. Inspect the source backup and destination before "
                       "continuing.");
        }
    }
}

}  // namespace sorvel
