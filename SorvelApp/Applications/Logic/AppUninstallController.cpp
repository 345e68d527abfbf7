/*
 * Runs the uninstall of one selected app or of several checked ones. Changes in the app list
 * restart the inspections, which work on worker threads from copies and post back to the main
 * thread, where a generation id decides whether a result still counts. Accepted results fill the
 * published components and choices; a press turns these into cleanup requests for the engine, the
 * quit preparation or the batch. When a run ends, that state is cleared and the inventory
 * refreshed. A vendor hand-off deletes nothing and holds the engine's external-operation token
 * until the opener has answered.
 */
#include "SorvelApp/Applications/Logic/AppUninstallController.h"

#include "SorvelApp/Applications/Logic/ApplicationDetailPresentation.h"
#include "SorvelApp/Applications/Logic/ApplicationsController.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "model/FileFlags.h"
#include "platform/CancellationError.h"
#include "platform/FailureText.h"

#include <sys/stat.h>

#include <cerrno>

namespace sorvel {

namespace {

// The slash at the end of the prefix matters: "/System/Applications/X.app" matches,
// "/SystemTools/X.app" does not.
bool isProtectedApp(const InstalledApplication& app) {
    return app.url.path.starts_with("/System/") || app.isSystemApplication();
}

// Returns a pointer into the caller's vector, so it must not outlive that vector or a change to
// it. Null when no component sits at the app's own path, as when nothing has been inspected yet.
const AppComponent* bundleOf(const std::vector<AppComponent>& components, const InstalledApplication& app) {
    for (const auto& component : components)
        if (component.url.path == app.url.path) return &component;
    return nullptr;
}

// Either mark rules a component out. The placeholder bundle from measureSelectedApp carries both,
// so it can't become a cleanup request.
bool removable(const AppComponent& component) { return !component.partial && !component.blockReason; }

}  // namespace

// One bulk inspection: the checked apps still to inspect, in list order, and its stop.
struct AppUninstallController::BulkRun {
    // Compared with bulkGeneration_ on the main thread; a run whose id no longer matches must not
    // change the published bulk state.
    Uuid generation;
    // A snapshot of the whole list, unchecked apps included; inspectNextBulkApp skips those by the
    // check marks of the moment.
    std::vector<InstalledApplication> apps;
    // Index of the first app not handled yet. It moves past an app before that app's inspection
    // starts.
    std::size_t next = 0;
    // bulkStop_ holds a copy of this source, and copies share one stop state, so a request there
    // reaches the run.
    std::stop_source stop;
};

AppUninstallController::AppUninstallController(Services services)
    : services_(std::move(services)), timer_(services_.executor) {
    // Single uninstalls and the batch each have their own preparation, over the same engine and
    // timer. Cancelling one leaves the other alone, which is why cancelPendingUninstall cancels
    // both.
    preparation_ =
        std::make_unique<AppUninstallPreparation>(services_.cleanup, quitOwners(services_.quitChannel(timer_)));
    batch_ = std::make_unique<AppUninstallBatch>(services_.cleanup, quitOwners(services_.quitChannel(timer_)));
    ApplicationsController& apps = services_.applications;
    // Generic because the three sources publish different types. The value is ignored:
    // measureSelectedApp reads the list's current state itself.
    const auto remeasure = [this](const auto&) { measureSelectedApp(); };
    subscriptions_.push_back(apps.selected.observeChanges(remeasure));
    subscriptions_.push_back(apps.apps.observeChanges(remeasure));
    subscriptions_.push_back(apps.showingLeftovers.observeChanges(remeasure));
    // Both inspections depend on the check marks: a non-empty set switches the single inspection
    // off, an empty one lets it run again.
    subscriptions_.push_back(apps.bulkApps.observeChanges([this](const auto&) {
        measureSelectedApp();
        inspectBulkApps();
    }));
    // On going inactive the two inspection calls still matter: each invalidates and stops its
    // running job, then returns without starting a new one.
    subscriptions_.push_back(apps.active.observeChanges([this](bool active) {
        if (!active) cancelPendingUninstall();
        measureSelectedApp();
        inspectBulkApps();
    }));
    // A restarted bulk pass is cheap, since results whose app identity is unchanged are reused.
    subscriptions_.push_back(
        services_.applications.inventoryRevision.observeChanges([this](auto) { inspectBulkApps(); }));
}

AppUninstallController::~AppUninstallController() {
    // The order matters. Ending the lifetime first keeps late answers from touching members. The
    // stops then shorten the wait for the workers: a bulk inspection listens only to its run's
    // stop, not to the worker's. workers_ is the last member, so it is destroyed first, while
    // everything the jobs point at still exists.
    lifetime_.end();
    if (measureStop_) measureStop_->request_stop();
    if (bulkStop_) bulkStop_->request_stop();
}

// Worker jobs can't use this, because a poster has to be made on the main thread; they capture one
// made before they start.
template <class Work>
void AppUninstallController::post(Work work) {
    lifetime_.poster(services_.executor)(std::move(work));
}

// The default for Services::inspect. Static and working from its arguments alone, so it can run on
// a worker without reading controller state.
AppUninstallInspection AppUninstallController::standardInspection(const InstalledApplication& app,
                                                                  const std::optional<FileURL>& creativeCloud,
                                                                  const std::vector<InstalledApplication>& installed,
                                                                  const FilePolicy& policy, std::stop_token stop) {
    return AppUninstallInspection::inspect(app, creativeCloud, installed, policy, std::move(stop));
}

std::optional<InstalledApplication> AppUninstallController::selectedApp() const {
    return services_.applications.selectedApp();
}

// No helper counts as off. This reads the last published status, so uninstall refreshes the helper
// before relying on it.
bool AppUninstallController::helperOn() const {
    return services_.adminHelper && services_.adminHelper->status->kind == SorvelAdminHelper::Status::Kind::on;
}

void AppUninstallController::measureSelectedApp() {
    const Uuid generation = Uuid::random();
    // Set before any early return, so an older inspection that still posts back finds a mismatch
    // and publishes nothing, even if the stop request reached it too late.
    measurementGeneration_ = generation;
    if (measureStop_) measureStop_->request_stop();
    measureStop_.reset();
    components = std::vector<AppComponent>{};
    selection = std::set<std::string>{};
    vendorHandoff = std::nullopt;
    handoffMessage = std::nullopt;
    preparation_->dismissMessage();
    const ApplicationsController& list = services_.applications;
    const auto app = selectedApp();
    if (!list.active.get() || !list.bulkApps->empty() || list.showingLeftovers.get() || !app) {
        // Must be reset here: the inspection just superseded no longer matches the generation and
        // will leave the flag alone.
        measuring = false;
        return;
    }
    if (const auto known = list.sizes->find(app->id()); known != list.sizes->end()) {
        AppComponent provisional;
        provisional.url = app->url;
        provisional.title = app->name;
        provisional.bytes = known->second;
        provisional.partial = true;
        provisional.identity = app->identity;
        provisional.blockReason = std::string(knownSizeText);
        components = std::vector<AppComponent>{std::move(provisional)};
    }
    // Unticked paths survive a new inspection of the same app and are forgotten when another app
    // is selected.
    if (measuredAppID_ != app->id()) {
        deselected_.clear();
        measuredAppID_ = app->id();
    }
    const auto operation =
        services_.telemetry.startOperation(SorvelFeature::applications, SorvelOperation::appInspection);
    measuring = true;
    // The job gets copies taken here on the main thread. It captures the controller only to pass
    // it on to the posted closure and never reads members on the worker.
    auto installed = list.apps.get();
    auto policy = services_.cleanup.currentPolicy();
    auto creativeCloud = services_.creativeCloud();
    const Inspect inspect = services_.inspect;
    measureStop_ = workers_.start([this, post = lifetime_.poster(services_.executor), inspect, app = *app,
                                   installed = std::move(installed), policy = std::move(policy),
                                   creativeCloud = std::move(creativeCloud), generation,
                                   operation](std::stop_token stop) {
        std::optional<AppUninstallInspection> inspection;
        std::exception_ptr failure;
        try {
            // A selection that changed before the job began costs no inspection.
            if (stop.stop_requested()) throw CancellationError();
            inspection = inspect(app, creativeCloud, installed, policy, stop);
        } catch (...) {
            failure = std::current_exception();
        }
        // Read on the worker as the inspection ends. A stop requested after this point is caught
        // by the generation check in the posted closure.
        const bool cancelled = stop.stop_requested();
        post([this, app, inspection = std::move(inspection), failure, generation, operation, cancelled] {
            // Every branch below finishes the telemetry operation, so a good result that arrives
            // too late is reported as cancelled instead of staying open.
            auto& telemetry = services_.telemetry;
            const bool current = measurementGeneration_ == generation;
            if (failure || !inspection) {
                // A stopped inspection may fail with some other error, so the stop flag counts as
                // well as the exception's type. Neither case shows a message.
                const bool stopped = cancelled || isCancellationError(failure);
                telemetry.finishOperation(
                    operation, stopped ? TelemetryOperationStatus::cancelled : TelemetryOperationStatus::failed, {});
                if (!stopped && current) services_.applications.showMessage(failureText(failure));
                // Only the newest run may clear the flag; otherwise an old one would end the
                // progress display of its successor.
                if (current) measuring = false;
                return;
            }
            if (cancelled || !current || services_.applications.selected.get() != app.id()) {
                telemetry.finishOperation(operation, TelemetryOperationStatus::cancelled, {});
                if (current) measuring = false;
                return;
            }
            components = inspection->components;
            vendorHandoff = inspection->handoff;
            // Everything removable is chosen by default, minus what was unticked before. With
            // removable paths A, B and C and B in deselected_, the selection becomes A and C.
            std::set<std::string> chosen;
            for (const auto& path : inspection->removablePaths())
                if (deselected_.count(path) == 0) chosen.insert(path);
            selection = std::move(chosen);
            const AppComponent* bundle = inspection->bundleComponent();
            // A partial bundle's byte count is not kept as the app's size.
            if (bundle && !bundle->partial) services_.applications.storeSize(app.id(), bundle->bytes);
            // An inspection that worked but found the bundle blocked is reported as blocked, not
            // as a failure.
            telemetry.finishOperation(operation,
                                      bundle && bundle->blockReason ? TelemetryOperationStatus::blocked
                                                                    : TelemetryOperationStatus::succeeded,
                                      {});
            measuring = false;
        });
    });
}

bool AppUninstallController::needsAdministratorHelperSetup() const {
    if (helperOn()) return false;
    // A ticked component that is blocked doesn't count, because uninstall would leave it out
    // anyway.
    for (const auto& component : components.get())
        if (component.needsAdministrator && !component.blockReason && selection->count(component.url.path) != 0)
            return true;
    return false;
}

// Built from the current published values on each call and not stored, so callers have to ask
// again after a change.
AppUninstallPresentation AppUninstallController::presentation(const InstalledApplication& app) const {
    AppUninstallPresentation::Facts facts;
    facts.busy = services_.cleanup.busy.get();
    facts.measuring = measuring.get();
    facts.system = app.isSystemApplication();
    if (const auto& handoff = vendorHandoff.get())
        facts.vendor = std::pair(ApplicationDetail::handoffButtonTitle(handoff->kind, app),
                                 AppUninstallHandoff::guidance(handoff->kind, app.name));
    // Without a bundle component the reason stays empty; bundleSelected is then what tells that
    // there is nothing to remove.
    if (const AppComponent* bundle = bundleOf(components.get(), app)) facts.bundleBlockReason = bundle->blockReason;
    facts.bundleSelected = selection->count(app.url.path) != 0;
    facts.selectedNeedsAdministrator = needsAdministratorHelperSetup();
    facts.running = services_.applications.isRunning(app);
    const auto status = services_.adminHelper ? services_.adminHelper->status.get()
                                              : SorvelAdminHelper::Status{SorvelAdminHelper::Status::Kind::off, {}};
    return AppUninstallPresentation::make(facts, status);
}

std::string AppUninstallController::barText(const InstalledApplication& app) const {
    return uninstallBarText(presentation(app), app.name, preparation_->message.get(), handoffMessage.get());
}

// Two sets are kept because each inspection empties the selection, while deselected_ lasts as long
// as the app stays the same. The selection is edited as a copy and assigned once, so observers see
// one finished change.
void AppUninstallController::setComponentSelected(const std::string& path, bool chosen) {
    auto updated = selection.get();
    if (chosen) {
        updated.insert(path);
        deselected_.erase(path);
    } else {
        updated.erase(path);
        deselected_.insert(path);
    }
    selection = std::move(updated);
}

std::string AppUninstallController::singleReason(const InstalledApplication& app) {
    return "Explicit uninstall selection for " + app.name +
           ". Associated user data may be lost; shared or ambiguous storage is excluded.";
}

CleanupRequest AppUninstallController::uninstallRequest(const AppComponent& component, const InstalledApplication& app,
                                                        std::string reason) {
    // Identity, size and reviewed item come from the inspection and are not read again here, so
    // the request describes what was shown when the choice was made.
    CleanupRequest request{component.url, component.identity, std::move(reason)};
    request.ownerBundleID = app.bundleID;
    // Only the request for the bundle itself names a bundle root. For /Applications/X.app that is
    // the component at exactly this path; an associated folder carries just the owner's bundle id.
    if (component.url.path == app.url.path) request.applicationBundleRoot = app.url;
    request.bytes = component.bytes;
    request.reviewedItem = component.reviewedItem;
    return request;
}

// Answers from the list's known running owners, so callers run refreshRunningOwners first.
bool AppUninstallController::needsQuit(const InstalledApplication& app) const {
    return services_.applications.isRunning(app);
}

void AppUninstallController::uninstall(const InstalledApplication& app) {
    // Tracked before any check, so presses that lead to nothing are counted too. The number is
    // that of ticked paths, not of the requests sent.
    services_.telemetry.trackFeatureAction(
        SorvelFeature::applications, TelemetryAction::cleanSelection,
        {{"selected_count", SorvelTelemetryProperty::number(static_cast<std::int64_t>(selection->size()))}});
    // Asked twice, at the start and again after the refreshes of running owners and helper, in
    // case the engine, the inspection or the selection changed in between.
    const auto stillShown = [&] {
        return !services_.cleanup.busy.get() && !measuring.get() &&
               services_.applications.selected.get() == app.url.path;
    };
    if (!stillShown() || vendorHandoff.get() || isProtectedApp(app)) return;
    services_.applications.refreshRunningOwners();
    const bool quitFirst = needsQuit(app);
    std::vector<AppComponent> chosen;
    for (const auto& component : components.get())
        if (selection->count(component.url.path) != 0 && removable(component)) chosen.push_back(component);
    // Associated files are never removed on their own here: without a removable, ticked bundle
    // nothing starts.
    if (!bundleOf(chosen, app)) return;
    // One component that needs an administrator is enough to refresh and check the helper, so the
    // loop stops after the first.
    for (const auto& component : chosen) {
        if (!component.needsAdministrator) continue;
        if (services_.adminHelper) services_.adminHelper->refresh();
        if (!helperOn()) return;
        break;
    }
    if (!stillShown()) return;
    std::vector<CleanupRequest> requests;
    for (const auto& component : chosen) requests.push_back(uninstallRequest(component, app, singleReason(app)));
    auto finished = lifetime_.guard([this](const CleanupOutcome&) { uninstallFinished(); });
    // The text callback can be empty because barText reads the preparation's published message
    // instead.
    if (quitFirst)
        preparation_->start(
            app, std::move(requests), [](const std::string&) {}, std::move(finished));
    else
        services_.cleanup.clean(std::move(requests), app.url, std::move(finished));
}

// The outcome is not looked at: after a failed or cancelled run the state is cleared just the
// same, and the refreshed inventory shows what is left.
void AppUninstallController::uninstallFinished() {
    ApplicationsController& list = services_.applications;
    list.suppressAutomaticSelection();
    list.clearRequestedApplication();
    components = std::vector<AppComponent>{};
    selection = std::set<std::string>{};
    deselected_.clear();
    measuredAppID_.reset();
    // Drops the result of an inspection still under way. That run will then not reset measuring,
    // so it is done here.
    measurementGeneration_ = Uuid::random();
    measuring = false;
    list.clearSelection();
    // Posted rather than called, so the refresh doesn't run inside the engine's completion call.
    post([this] { services_.applications.refreshInventory(); });
}

void AppUninstallController::cancelQuitting() { preparation_->cancel(std::string(ApplicationDetail::cancellingText)); }

void AppUninstallController::cancelCleanup() { services_.cleanup.cancel(); }

// Doesn't call the engine's own cancel, and the batch still completes the app it is working on.
void AppUninstallController::cancelPendingUninstall() {
    cancelQuitting();
    batch_->cancel();
}

void AppUninstallController::setUpAdministratorHelper() { helperSetUp_.turnOn(); }

void AppUninstallController::openApprovalSettings() const { helperSetUp_.openApprovalSettings(); }

void AppUninstallController::startVendorHandoff(const InstalledApplication& app) {
    const auto handoff = vendorHandoff.get();
    if (!handoff || measuring.get() || services_.applications.selected.get() != app.url.path ||
        services_.cleanup.busy.get())
        return;
    // No token means another operation holds the lock, and the press does nothing. From here on
    // every path has to reach finishHandoff, which gives the token back.
    const auto token = services_.cleanup.beginExternalOperation(std::string(ApplicationDetail::handoffLabel));
    if (!token) return;
    preparation_->dismissMessage();
    handoffMessage = std::nullopt;
    workers_.start([this, post = lifetime_.poster(services_.executor), app, handoff = *handoff,
                    token = *token](std::stop_token) {
        std::optional<std::string> failure;
        try {
            // Throws when the hand-off doesn't hold for this app; the text goes back to the main
            // thread and nothing is opened.
            handoff.validate(app);
        } catch (...) {
            failure = failureText(std::current_exception());
        }
        post([this, app, handoff, token, failure = std::move(failure)]() mutable {
            if (failure) return finishHandoff(token, std::move(failure), app);
            // A page's answer comes once the desktop's opener has said whether anything took it.
            services_.openHandoff(
                handoff, lifetime_.guard([this, app, handoff, token](std::optional<std::string> failure) {
                    if (failure && handoff.kind == AppUninstallHandoff::Kind::adobeHelp)
                        failure = "Couldn't open Adobe's uninstall instructions.";
                    // Set before finishHandoff, which leaves the message alone on success and
                    // writes its own on failure.
                    if (!failure)
                        handoffMessage = handoff.kind == AppUninstallHandoff::Kind::adobeHelp
                                             ? "Opened Adobe's instructions. Nothing has been uninstalled by Sorvel."
                                             : "Opened the vendor's app. Complete its uninstall steps, then return "
                                               "here to check the result.";
                    finishHandoff(token, std::move(failure), app);
                }));
        });
    });
}

void AppUninstallController::finishHandoff(const OperationLock::Token& token, std::optional<std::string> failure,
                                           const InstalledApplication& app) {
    if (failure) {
        handoffMessage = "Couldn't start the uninstall handoff: " + *failure;
    } else {
        pendingVendorApp = app;
        // Nothing has been checked yet, so the app counts as present until followUpVendorUninstall
        // finds otherwise.
        vendorResult = VendorUninstallResult::present;
        // The associated paths are copied now because the next inspection empties components, and
        // reviewVendorLeftovers needs them after the app is gone.
        std::vector<FileURL> associated;
        for (const auto& component : components.get())
            if (component.url.path != app.url.path) associated.push_back(component.url);
        vendorAssociatedURLs = std::move(associated);
        vendorLeftovers = std::nullopt;
    }
    // Released last, so whoever reacts to the engine becoming free finds the vendor state
    // complete.
    services_.cleanup.endExternalOperation(token);
}

void AppUninstallController::followUpVendorUninstall() {
    if (checkingVendor.get() || services_.cleanup.busy.get()) return;
    const auto app = pendingVendorApp.get();
    if (!app) return;
    checkingVendor = true;
    workers_.start([this, post = lifetime_.poster(services_.executor), app = *app](std::stop_token) {
        const auto result = VendorUninstall::check(app.url);
        post([this, app, result] {
            // The result may have been dismissed, or another app handed off, while the worker
            // looked. The answer is then dropped, but the flag must still be cleared or no later
            // check could start.
            if (!pendingVendorApp.get() || pendingVendorApp.get()->url.path != app.url.path) {
                checkingVendor = false;
                return;
            }
            vendorResult = result;
            if (result == VendorUninstallResult::removed) {
                services_.applications.suppressAutomaticSelection();
                // A requested app other than the one removed stays requested.
                if (const auto& requested = services_.applications.requestedApplicationURL.get();
                    requested && requested->path == app.url.path)
                    services_.applications.clearRequestedApplication();
            }
            // checkingVendor stays set until the inventory is refreshed and the selected app's
            // inspection restarted, so a second check can't overlap.
            services_.applications.refreshInventory([this] {
                measureSelectedApp();
                checkingVendor = false;
            });
        });
    });
}

void AppUninstallController::reviewVendorLeftovers() {
    std::vector<FileURL> remaining;
    for (const auto& url : vendorAssociatedURLs.get()) {
        struct stat status {};
        // Only ENOENT counts as gone; a path that can't be examined, for instance with EACCES,
        // stays listed. lstat looks at the link itself, so a dangling symbolic link is still a
        // leftover.
        if (::lstat(url.path.c_str(), &status) != 0 && errno == ENOENT) continue;
        remaining.push_back(url);
    }
    // An empty list means reviewed with nothing left, whereas no value means not reviewed yet.
    vendorLeftovers = std::move(remaining);
}

void AppUninstallController::inspectBulkApps() {
    const Uuid generation = Uuid::random();
    bulkGeneration_ = generation;
    if (bulkStop_) bulkStop_->request_stop();
    bulkStop_.reset();
    const ApplicationsController& list = services_.applications;
    // Returns before anything is pruned, so inspections and choices stay as they are while the
    // engine works or the screen is inactive.
    if (!list.active.get() || services_.cleanup.busy.get()) return;
    const auto& checked = list.bulkApps.get();
    auto inspections = bulkInspections.get();
    // Results of apps still checked are kept for reuse; only unchecked apps lose theirs, and below
    // their choices too.
    std::erase_if(inspections, [&](const auto& entry) { return checked.count(entry.first) == 0; });
    bulkInspections = std::move(inspections);
    auto chosen = bulkSelection.get();
    std::erase_if(chosen, [&](const auto& entry) { return checked.count(entry.first) == 0; });
    bulkSelection = std::move(chosen);
    // A failed app gets another try with each new pass.
    bulkErrors = std::map<std::string, std::string>{};
    // Set even when nothing needs inspecting; the call below then clears it again before
    // returning.
    bulkMeasuring = true;
    auto run = std::make_shared<BulkRun>();
    run->generation = generation;
    run->apps = list.apps.get();
    bulkStop_ = run->stop;
    inspectNextBulkApp(run);
}

// Works as a chain with one inspection at a time: each posted result calls this again until the
// list is used up or the run is stopped.
void AppUninstallController::inspectNextBulkApp(const std::shared_ptr<BulkRun>& run) {
    const auto ends = [&] {
        if (bulkGeneration_ == run->generation) bulkMeasuring = false;
    };
    // Skips apps unchecked by now and those already inspected with the same identity. With A, B, C
    // listed, B and C checked and B known, next goes 0, 1, 2 and stops at C; taking C leaves it at
    // 3, so the next call ends the run.
    for (; run->next < run->apps.size(); ++run->next) {
        if (run->stop.stop_requested()) return ends();
        const InstalledApplication& app = run->apps[run->next];
        if (services_.applications.bulkApps->count(app.id()) == 0) continue;
        if (const auto known = bulkInspections->find(app.id());
            known != bulkInspections->end() && known->second.app.identity == app.identity)
            continue;
        break;
    }
    if (run->next >= run->apps.size()) return ends();
    const InstalledApplication app = run->apps[run->next++];
    auto installed = services_.applications.apps.get();
    auto policy = services_.cleanup.currentPolicy();
    auto creativeCloud = services_.creativeCloud();
    const Inspect inspect = services_.inspect;
    workers_.start([this, post = lifetime_.poster(services_.executor), run, app, inspect,
                    installed = std::move(installed), policy = std::move(policy),
                    creativeCloud = std::move(creativeCloud)](std::stop_token workerStop) {
        std::optional<AppUninstallInspection> inspection;
        std::exception_ptr failure;
        try {
            // Uses the run's stop, which covers the whole chain. The worker's own stop is looked
            // at afterwards, and then nothing is posted.
            inspection = inspect(app, creativeCloud, installed, policy, run->stop.get_token());
        } catch (...) {
            failure = std::current_exception();
        }
        if (workerStop.stop_requested()) return;
        post([this, run, app, inspection = std::move(inspection), failure]() mutable {
            if (run->stop.stop_requested()) {
                if (bulkGeneration_ == run->generation) bulkMeasuring = false;
                return;
            }
            if (bulkGeneration_ != run->generation) return;
            if (inspection) {
                auto chosen = bulkSelection.get();
                // A new result ticks everything removable and replaces earlier choices for this
                // app. Both this and the bundle's size must be read before the inspection is moved
                // into the map.
                chosen[app.id()] = inspection->removablePaths();
                if (const AppComponent* bundle = inspection->bundleComponent(); bundle && !bundle->partial)
                    services_.applications.storeSize(app.id(), bundle->bytes);
                auto inspections = bulkInspections.get();
                inspections[app.id()] = std::move(*inspection);
                // Published before the choices, so an observer of the selection already finds the
                // inspection it refers to.
                bulkInspections = std::move(inspections);
                bulkSelection = std::move(chosen);
            } else {
                auto errors = bulkErrors.get();
                // One failure doesn't stop the chain; the error is filed under its app and the
                // next one follows.
                errors[app.id()] = failureText(failure);
                bulkErrors = std::move(errors);
            }
            inspectNextBulkApp(run);
        });
    });
}

// The path serves both as the app's key and as the bundle's entry among the chosen paths, so
// unticking the bundle alone makes the app not ready.
bool AppUninstallController::bulkAppReady(const std::string& path) const {
    const auto found = bulkInspections->find(path);
    if (found == bulkInspections->end()) return false;
    const AppUninstallInspection& inspection = found->second;
    if (inspection.handoff || inspection.app.isSystemApplication()) return false;
    const AppComponent* bundle = inspection.bundleComponent();
    if (!bundle || !removable(*bundle)) return false;
    const auto chosen = bulkSelection->find(path);
    return chosen != bulkSelection->end() && chosen->second.count(path) != 0;
}

std::vector<AppComponent> AppUninstallController::bulkChosenComponents(const std::string& path) const {
    std::vector<AppComponent> chosen;
    const auto found = bulkInspections->find(path);
    const auto picked = bulkSelection->find(path);
    if (found == bulkInspections->end() || picked == bulkSelection->end()) return chosen;
    // Walks the inspection, not the choices, so a chosen path the inspection doesn't know is
    // ignored. The order of the components is kept.
    for (const auto& component : found->second.components)
        if (picked->second.count(component.url.path) != 0 && removable(component)) chosen.push_back(component);
    return chosen;
}

std::vector<AppComponent> AppUninstallController::bulkChosenComponents() const {
    std::vector<AppComponent> all;
    for (const auto& path : services_.applications.bulkApps.get()) {
        auto chosen = bulkChosenComponents(path);
        all.insert(all.end(), chosen.begin(), chosen.end());
    }
    return all;
}

bool AppUninstallController::bulkNeedsAdministrator() const {
    const auto chosen = bulkChosenComponents();
    const bool needs = std::any_of(chosen.begin(), chosen.end(),
                                   [](const AppComponent& component) { return component.needsAdministrator; });
    return needs && !helperOn();
}

bool AppUninstallController::bulkReady() const {
    const auto& checked = services_.applications.bulkApps.get();
    // The empty check is needed because all_of is true for an empty range.
    if (checked.empty() || bulkMeasuring.get()) return false;
    return std::all_of(checked.begin(), checked.end(), [this](const std::string& path) { return bulkAppReady(path); });
}

void AppUninstallController::startBulkUninstall() {
    if (!bulkReady() || bulkNeedsAdministrator() || services_.cleanup.busy.get()) return;
    ApplicationsController& list = services_.applications;
    list.refreshRunningOwners();
    std::vector<AppUninstallBatch::Selection> selections;
    // Follows the list, so the batch works in list order, and a checked path no longer listed
    // yields no selection.
    for (const auto& app : list.apps.get()) {
        if (list.bulkApps->count(app.id()) == 0) continue;
        AppUninstallBatch::Selection chosen{app, {}, needsQuit(app)};
        for (const auto& component : bulkChosenComponents(app.id()))
            chosen.requests.push_back(uninstallRequest(component, app, std::string(bulkReason)));
        selections.push_back(std::move(chosen));
    }
    // Counts components, not apps: two apps with three and two chosen components give 5.
    services_.telemetry.trackFeatureAction(
        SorvelFeature::applications, TelemetryAction::cleanSelection,
        {{"selected_count",
          SorvelTelemetryProperty::number(static_cast<std::int64_t>(bulkChosenComponents().size()))}});
    // If the batch refuses the selections it never calls back, so the check marks and choices stay
    // as they were.
    batch_->start(std::move(selections), lifetime_.guard([this](const CleanupOutcome&) { bulkUninstallFinished(); }));
}

// Runs after a cancelled batch too: choices and check marks go even for apps it never reached, and
// they have to be checked again.
void AppUninstallController::bulkUninstallFinished() {
    ApplicationsController& list = services_.applications;
    list.suppressAutomaticSelection();
    list.clearRequestedApplication();
    components = std::vector<AppComponent>{};
    selection = std::set<std::string>{};
    bulkInspections = std::map<std::string, AppUninstallInspection>{};
    bulkSelection = BulkUninstallPresentation::Selection{};
    list.clearSelection();
    list.clearBulkSelection();
    post([this] { services_.applications.refreshInventory(); });
}

}  // namespace sorvel
