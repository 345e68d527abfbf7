/*
 * Keeps the state behind the Applications screen: the installed apps, the selection, the bulk
 * choice, the running owners, and the sizes and dates of the list. refreshInventory reads the
 * folders and processes on a worker and posts the result to the executor, where applyInventory
 * stores the apps, settles the selection and starts loadListDetails for what is still missing.
 * Workers are handed copies and change the controller's state only through posted work. A cleanup
 * that removed something leads to a new inventory, held back while the engine is busy.
 */
#include "SorvelApp/Applications/Logic/ApplicationsController.h"

#include "SorvelApp/Applications/Logic/InventoryAbsentRoots.h"
#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/Shared/Logic/Notifications.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "SorvelScanner/Junk/RunningAppOwnership.h"
#include "SorvelScanner/Scanning/VolumeScanner.h"
#include "model/FileFlags.h"
#include "model/SizeMode.h"
#include "platform/UserDefaults.h"

namespace sorvel {

ApplicationsController::ApplicationsController(Services services) : services_(std::move(services)) {
    sortOrder = services_.defaults.stringForKey(ApplicationsListing::sortKey)
                    .value_or(std::string(ApplicationsListing::nameOrder));
    subscriptions_.push_back(
        services_.cleanup.outcomes.subscribe([this](const CleanupOutcome& outcome) { cleanupAnnounced(outcome); }));
    showObservation_ = services_.notifications.observe<Notifications::ShowApplication>(
        [this](const Notifications::ShowApplication& note) {
            // Stored before it is acted on. A request that arrives while the engine is busy is not
            // followed at once, but chooseSelection still finds it after the next inventory.
            requestedApplicationURL = note.application;
            requestedApplicationChanged(note.application);
        });
    // A revision that came while files were being removed is read once the engine is idle again.
    subscriptions_.push_back(services_.cleanup.busy.observeChanges([this](bool busy) {
        // revisionChanged clears the pending mark itself, so one busy period leads to one new
        // reading however many revisions came in it.
        if (!busy && revisionPending_) revisionChanged(inventoryRevision.get());
    }));
}

// The detail run watches its own stop source beside the worker's token, so it is asked to stop
// separately and ends at its next check.
ApplicationsController::~ApplicationsController() {
    lifetime_.end();
    if (listDetails_) listDetails_->request_stop();
}

template <class Work>
void ApplicationsController::post(Work work) {
    lifetime_.poster(services_.executor)(std::move(work));
}

std::vector<std::string> ApplicationsController::exclusions() const { return services_.skippedFolders.current(); }

std::vector<InstalledApplication> ApplicationsController::visibleApps() const {
    return ApplicationsListing::visible(apps.get(), query.get(), sortOrder.get(), sizes.get(), lastOpened.get());
}

// Empty also when the selected path is not in the list, which can happen because
// requestedApplicationChanged selects a path without looking it up.
std::optional<InstalledApplication> ApplicationsController::selectedApp() const {
    if (!selected.get()) return std::nullopt;
    for (const auto& app : apps.get())
        if (app.id() == *selected.get()) return app;
    return std::nullopt;
}

// Matches by identifier first, then by path. The path test covers apps without an identifier and
// running bundles that lie inside this one.
bool ApplicationsController::isRunning(const InstalledApplication& app) const {
    if (app.bundleID && runningOwnerIDs->count(*app.bundleID) != 0) return true;
    for (const auto& path : runningBundlePaths.get())
        if (FilePolicy::contains(app.id(), path)) return true;
    return false;
}

namespace {

struct OwnersFound {
    std::set<std::string> identifiers;
    std::vector<std::string> paths;
};

// A process without a bundle URL can still add identifiers, but it adds no path.
OwnersFound ownersOf(const std::vector<RunningApplication>& running) {
    OwnersFound owners;
    for (const auto& app : running) {
        owners.identifiers.merge(RunningAppOwnership::identifiers(app.bundleURL, app.bundleIdentifier));
        if (app.bundleURL) owners.paths.push_back(app.bundleURL->path);
    }
    return owners;
}

}  // namespace

// Reads the process list on the calling thread, unlike refreshInventory, which does it on a
// worker.
void ApplicationsController::refreshRunningOwners() {
    auto owners = ownersOf(services_.runningApplications());
    runningOwnerIDs = std::move(owners.identifiers);
    runningBundlePaths = std::move(owners.paths);
}

void ApplicationsController::refreshInventory(std::function<void()> done) {
    // Queued before the refreshing test, so a caller that arrives during a scan shares it and is
    // called when that scan ends.
    if (done) refreshWaiters_.push_back(std::move(done));
    // From here on, revisions lead to a new reading; revisionChanged ignores them until this is
    // set.
    listed_ = true;
    if (refreshing.get()) return;
    const auto operation =
        services_.telemetry.startOperation(SorvelFeature::applications, SorvelOperation::appInventory);
    refreshing = true;
    const auto roots = services_.inventoryRoots.value_or(ApplicationInventory::defaultRoots(services_.cleanup.home()));
    // The process list is read with the inventory: on the main thread it held a screen's first showing up.
    workers_.start([this, post = lifetime_.poster(services_.executor), roots, exclusions = exclusions(), operation,
                    running = services_.runningApplications](std::stop_token stop) {
        // Processes and inventory have separate try blocks, so a failure to list processes does
        // not cost the app list.
        OwnersFound owners;
        try {
            owners = ownersOf(running());
        } catch (...) {
            // No process list: no app counts as running until the next read.
        }
        std::optional<ApplicationInventoryResult> result;
        try {
            result = ApplicationInventory::scan(roots, exclusions, stop);
            InventoryAbsentRoots::leaveOut(*result, roots);
        } catch (...) {
            // A failed inventory is an empty, partial one.
        }
        if (stop.stop_requested()) return;
        // The lambda is mutable so that the captured results can be moved out. The owners are set
        // before applyInventory runs, so the waiters it calls see the new running state.
        post([this, result = std::move(result), owners = std::move(owners), operation]() mutable {
            runningOwnerIDs = std::move(owners.identifiers);
            runningBundlePaths = std::move(owners.paths);
            applyInventory(std::move(result), operation);
        });
    });
}

// The order matters: chooseSelection looks in the new apps, loadListDetails needs the settled
// selection to know which app to leave out, and the waiters come last so that they find everything
// in place.
void ApplicationsController::applyInventory(std::optional<ApplicationInventoryResult> result,
                                            const std::optional<Uuid>& operation) {
    // Cleared before the waiters run, so a waiter may start another refresh.
    refreshing = false;
    // A result that is present but incomplete still fills the list; it only adds the partial
    // message and is reported as blocked.
    const bool complete = result && result->complete();
    apps = result ? std::move(result->applications) : std::vector<InstalledApplication>{};
    services_.telemetry.finishOperation(
        operation, complete ? TelemetryOperationStatus::succeeded : TelemetryOperationStatus::blocked,
        {{"result_count", SorvelTelemetryProperty::number(static_cast<std::int64_t>(apps->size()))}});
    message = complete ? std::nullopt : std::optional<std::string>(partialText);
    chooseSelection();
    loadListDetails();
    // The list is emptied before the calls. A waiter that calls refreshInventory with a callback
    // then adds to a fresh vector, not to the one being looped over.
    auto waiters = std::exchange(refreshWaiters_, {});
    for (auto& waiter : waiters) waiter();
}

// Tries in turn the requested app, the current selection, no selection if automatic choice is
// suppressed or the list is empty, and at last the first app.
void ApplicationsController::chooseSelection() {
    const auto installed = [&](const std::string& path) {
        for (const auto& app : apps.get())
            if (app.id() == path) return true;
        return false;
    };
    // The request is not cleared here, so later inventories return to it until
    // clearRequestedApplication is called. A requested app that is not installed is passed over.
    if (const auto& requested = requestedApplicationURL.get(); requested && installed(requested->path)) {
        selected = requested->path;
    } else if (selected.get() && installed(*selected.get())) {
        // The selection stays.
    } else if (suppressAutomaticSelection_ || apps->empty()) {
        selected = std::nullopt;
    } else {
        selected = apps->front().id();
    }
}

void ApplicationsController::cleanupAnnounced(const CleanupOutcome& outcome) {
    if (!outcome.removedSomething()) return;
    inventoryRevision = inventoryRevision.get() + 1;
    revisionChanged(inventoryRevision.get());
}

// Starts a new inventory, or notes that one is due. During a cleanup the folders are still
// changing, so the busy observer in the constructor calls this again once the engine is idle.
void ApplicationsController::revisionChanged(std::int64_t revision) {
    // A list nobody has opened yet reads the folders at its first showing, not after every cleanup.
    if (revision < 1 || !listed_) return;
    if (services_.cleanup.busy.get()) {
        revisionPending_ = true;
        return;
    }
    revisionPending_ = false;
    refreshInventory();
}

void ApplicationsController::requestedApplicationChanged(const std::optional<FileURL>& url) {
    if (!url || services_.cleanup.busy.get()) return;
    showingLeftovers = false;
    selected = url->path;
    loadListDetails();
}

// Replaces the detail run in progress with one for the dates and sizes still missing. Dates are
// posted together first; sizes follow one by one, so the list fills in while large bundles are
// still being measured.
void ApplicationsController::loadListDetails() {
    // Done before the active test, so that a screen going inactive also ends the run it had
    // started.
    if (listDetails_) listDetails_->request_stop();
    listDetails_.reset();
    if (!active.get()) return;
    std::vector<std::pair<std::string, FileURL>> undated;
    std::vector<std::pair<std::string, FileURL>> unmeasured;
    // The selected app is measured by its own inspection, which the leftovers and bulk views do not run.
    const bool inspectsSelected = !showingLeftovers.get() && bulkApps->empty();
    for (const auto& app : apps.get()) {
        if (lastOpened->count(app.id()) == 0) undated.emplace_back(app.id(), app.url);
        if (sizes->count(app.id()) == 0 && (!inspectsSelected || app.id() != selected->value_or("")))
            unmeasured.emplace_back(app.id(), app.url);
    }
    // Copies of a stop source share one state. The copies in the worker and in the posted work
    // therefore all see the request made through listDetails_.
    std::stop_source stop;
    listDetails_ = stop;
    const SizeReader measure = services_.measureBundle;
    workers_.start([this, post = lifetime_.poster(services_.executor), stop, undated, unmeasured, measure,
                    exclusions = exclusions()](std::stop_token workerStop) {
        const auto stopped = [&] { return stop.stop_requested() || workerStop.stop_requested(); };
        auto dates = lastOpenedDates(undated, stop.get_token());
        if (stopped()) return;
        post([this, stop, dates = std::move(dates)] {
            // Posted work can wait until a newer run has replaced this one, so the stop is tested
            // again on arrival.
            if (stop.stop_requested()) return;
            // Merged into a copy and assigned once, so the dates change in one step. With no dates
            // nothing is assigned.
            auto merged = lastOpened.get();
            for (const auto& [path, date] : dates) merged[path] = date;
            if (!dates.empty()) lastOpened = std::move(merged);
        });
        for (const auto& [path, url] : unmeasured) {
            if (stopped()) return;
            std::optional<std::int64_t> size;
            try {
                size = measure(url, exclusions, stop.get_token());
            } catch (...) {
                continue;  // measured again by the next run
            }
            if (stopped()) return;
            // No size means it could not be established. The app stays out of sizes, so a later
            // run tries it again.
            if (!size) continue;
            post([this, stop, path = path, bytes = *size] {
                // A size stored while this one was being measured, for example through storeSize,
                // is kept.
                if (stop.stop_requested() || sizes->count(path) != 0) return;
                auto updated = sizes.get();
                updated[path] = bytes;
                sizes = std::move(updated);
            });
        }
    });
}

// Both directions go through loadListDetails: it starts the run when the screen becomes active and
// only stops it otherwise.
void ApplicationsController::setActive(bool isActive) {
    if (active.get() == isActive) return;
    active = isActive;
    loadListDetails();
}

void ApplicationsController::setQuery(std::string text) { query = std::move(text); }

void ApplicationsController::setSortOrder(std::string order) {
    services_.defaults.set(ApplicationsListing::sortKey, order);
    sortOrder = std::move(order);
}

// Ignored while the engine is busy, so the selection does not move during a removal.
void ApplicationsController::select(const std::string& path) {
    if (services_.cleanup.busy.get()) return;
    services_.telemetry.trackFeatureAction(SorvelFeature::applications, TelemetryAction::inspect);
    showingLeftovers = false;
    // Compared before the assignment. A new selection changes which app the detail run leaves out,
    // so the previous one may now need measuring there.
    const bool changed = selected.get() != path;
    selected = path;
    if (changed) loadListDetails();
}

// Changes a copy and assigns it whole, because bulkApps is replaced rather than edited in place.
// Like select, it closes the leftovers view and does nothing while the engine is busy.
void ApplicationsController::setChecked(const std::string& path, bool checked) {
    if (services_.cleanup.busy.get()) return;
    showingLeftovers = false;
    auto updated = bulkApps.get();
    if (checked)
        updated.insert(path);
    else
        updated.erase(path);
    bulkApps = std::move(updated);
}

void ApplicationsController::clearBulkSelection() { bulkApps = std::set<std::string>{}; }

void ApplicationsController::clearRequestedApplication() { requestedApplicationURL = std::nullopt; }

// Overwrites a size already known, whereas the detail run only fills in missing ones.
void ApplicationsController::storeSize(const std::string& path, std::int64_t bytes) {
    auto updated = sizes.get();
    updated[path] = bytes;
    sizes = std::move(updated);
}

void ApplicationsController::showLeftovers(bool shown) {
    // Only opening is refused while the engine is busy; closing always goes through.
    if (shown && services_.cleanup.busy.get()) return;
    const bool changed = showingLeftovers.get() != shown;
    showingLeftovers = shown;
    // The leftovers view does not inspect the selected app, so its size moves to the detail run,
    // and back again on closing. With the size already known there is nothing to restart for.
    if (changed && selected.get() && sizes->count(*selected.get()) == 0) loadListDetails();
}

// Gives the bundle's logical size, or nothing if any node in it was unreadable, since a partial
// sum would pass for the full size in the list.
std::optional<std::int64_t> ApplicationsController::measuredSize(const FileURL& bundle,
                                                                 const std::vector<std::string>& exclusions,
                                                                 std::stop_token stop) {
    const auto store = VolumeScanner().scan(bundle, exclusions, {}, std::move(stop));
    for (std::int64_t index = 0; index < store->count(); ++index)
        if (store->flags(static_cast<NodeID>(index)).contains(FileFlags::unreadable)) return std::nullopt;
    return store->aggregatedSize(store->root(), SizeMode::logical);
}

std::map<std::string, ApplicationsController::Date>
ApplicationsController::lastOpenedDates(const std::vector<std::pair<std::string, FileURL>>&, std::stop_token) {
    return {};
}

}  // namespace sorvel
