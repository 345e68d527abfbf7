/*
 * Holds the Home screen's state and ties the scan, quit and cleanup-run services to it. User
 * actions arrive through perform() and the public methods, which call a service and publish their
 * edits through change(). The services report back through observers that end in followResult(),
 * refreshQuitPrompt() and runChanged(), while facts() gathers one snapshot for HomePresenter to
 * decide from. Revision counters for the result, the state and the leftovers tell the cached
 * figures, flags and lists when they are out of date. Those caches are filled from const methods
 * without a lock, so calls belong on one thread.
 */
#include "SorvelApp/Home/Logic/HomeScreenController.h"

#include "SorvelApp/Home/Logic/Common/HomeReportText.h"
#include "SorvelApp/Controllers/AppLeftoversController.h"
#include "SorvelApp/Controllers/SystemJunkController.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupRun.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeQuitController.h"
#include "SorvelApp/Home/Logic/Review/HomeLocationReview.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Home/Logic/Scan/HomeScopePanelModel.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "model/CleanupHistory.h"
#include "platform/AtomicFile.h"

#include <algorithm>
#include <utility>

namespace sorvel {

HomeScreenController::HomeScreenController(Services services)
    : services_(std::move(services)),
      helperSetUp_(services_.adminHelper, lifetime_.guard([this](std::optional<std::string> text) {
          change([&](HomeScreenState& screen) { screen.adminHelperMessage = std::move(text); });
      })) {
    HomeJunkScanController& scan = services_.scan;
    subscriptions_.push_back(scan.result.observeChanges([this](const auto&) {
        // Goes up before followResult() runs, so that figures and flags cached for the old result
        // are not used for the new one.
        ++resultRevision_;
        followResult();
    }));
    // Told first, before whoever draws the change: the selection's flags are worked out again for it.
    subscriptions_.push_back(state.observeChanges([this](const auto&) {
        // Every state change outdates the cached flags, even one that leaves the selection alone.
        // An edit that knows the new flags stages them beforehand, and they are taken over here
        // for the new revision. Without staged flags, selectedFlags() counts them again when next
        // asked.
        ++stateRevision_;
        if (stagedFlags_) {
            if (selectedFlags_) letGo(std::move(selectedFlags_->flags));
            selectedFlags_ = SelectedFlags{resultRevision_, stateRevision_, std::move(stagedFlags_)};
        }
        letGo(std::move(stagedFlags_));
    }));
    subscriptions_.push_back(scan.recheckingID.observeChanges([this](const auto&) { refreshQuitPrompt(); }));
    subscriptions_.push_back(
        services_.run.state.observeChanges([this](const HomeCleanupRunState& run) { runChanged(run); }));
    if (auto* leftovers = services_.leftovers) {
        subscriptions_.push_back(leftovers->items.observeChanges([this](const auto&) { ++leftoversRevision_; }));
    }
    followResult();  // one that was there before the screen
}

// The helper's callback captures this object, so its lifetime is ended here, before the members
// are destroyed.
HomeScreenController::~HomeScreenController() { lifetime_.end(); }

// Takes one snapshot of the services and the screen. It costs more than a getter, since it can
// fill the caches for figures, flags and leftovers, so methods that need several answers take it
// once and pass it on.
HomeFacts HomeScreenController::facts() const {
    HomeFacts facts;
    const HomeJunkScanController& scan = services_.scan;
    const HomeQuitController& quit = services_.quit;
    const CleanupEngine& cleanup = services_.cleanup;
    facts.home = scan.home();
    facts.result = HomeScanResultRef::of(scan.result.get());
    facts.figures = resultFigures();
    facts.preview = scan.preview.get();
    facts.scanning = scan.scanning.get();
    facts.cancellationRequested = scan.cancellationRequested.get();
    facts.needsRescan = quit.needsRescan.get();
    facts.checkingLeftovers = scan.checkingLeftovers.get();
    facts.terminal = scan.terminal.get();
    facts.message = scan.message.get();
    facts.quitMessage = quit.quitMessage.get();
    facts.recheckingID = scan.recheckingID.get();
    facts.progress = scan.progress.get();
    facts.stageProgress = scan.stageProgress.get();
    facts.timeEstimate = scan.timeEstimate.get();
    facts.scanStartedAt = scan.scanStartedAt();
    facts.scanMode = scan.scanMode.get();
    facts.additionalRoots = scan.additionalRoots.get();
    facts.configuredLocations = scan.configuredLocations.get();
    facts.cleanupBusy = cleanup.busy.get();
    facts.cleanupProgress = cleanup.progress.get();
    facts.cleanupStatus = cleanup.statusText();
    facts.cleanupFileActivity = cleanup.fileActivity.get();
    facts.scanningCategory = scan.scanningCategory.get();
    facts.canCancelCleanup = cleanup.canCancel();
    const auto totals = CleanupHistory::totals(cleanup.history.get());
    facts.historyMoved = totals.moved;
    facts.historyFreed = totals.freed;
    facts.preparingCleanup = quit.preparingCleanup.get();
    facts.waitingForApps = quit.waitingForApps.get();
    facts.screen = HomeFactRef<HomeScreenState>::of(state.get());
    facts.selectedFlags = selectedFlags();
    // The address of the live set, not a copy: it holds only as long as the state keeps that set.
    facts.selectedFlagsFor = &state->selectedCleanup;
    facts.run = HomeFactRef<HomeCleanupRunState>::of(services_.run.state.get());
    facts.largeFiles = largeFiles_;
    facts.duplicates = duplicates_;
    // Runs after the facts above are filled in but before the leftovers, the Mac-wide facts and
    // the extras, so it can't rely on those three.
    if (services_.environment) services_.environment(facts);
    if (services_.leftovers) facts.leftovers = HomeLeftoverFacts::of(*services_.leftovers, leftoversOutside());
    facts.showsLeftovers = facts.leftovers.has_value();
    if (services_.systemJunk) {
        const auto status =
            services_.adminHelper ? services_.adminHelper->status.get() : SorvelAdminHelper::Status::unavailable({});
        // Without a systemJunkEnabled callback the feature counts as enabled, and without a helper
        // the status is unavailable.
        facts.macWide =
            HomeMacWideFacts::of(*services_.systemJunk, !services_.systemJunkEnabled || services_.systemJunkEnabled(),
                                 status, state->adminHelperMessage);
    }
    // Comes last because the extras are counted from the leftovers and Mac-wide facts set just
    // above.
    facts.extras = cleanupExtras(facts);
    return facts;
}

// Kept per result revision. Figures that the scan controller has ready are taken over, and only
// without them is the result counted here. With no result to count, an empty pointer is kept as
// the answer, so callers must check for it unless they know there is a result.
std::shared_ptr<const HomeResultFigures> HomeScreenController::resultFigures() const {
    if (!resultFigures_ || resultFigures_->result != resultRevision_) {
        HomeJunkScanController& scan = services_.scan;
        std::shared_ptr<const HomeResultFigures> figures = scan.takeResultFigures();
        if (!figures && scan.result->has_value())
            figures = std::make_shared<const HomeResultFigures>(HomeResultFigures::of(**scan.result));
        if (resultFigures_) letGo(std::move(resultFigures_->figures));
        resultFigures_ = ResultFigures{resultRevision_, std::move(figures)};
    }
    return resultFigures_->figures;
}

// Built on first request and kept until the result revision moves on. Copies prepared by the scan
// controller are used if there are any; otherwise the presenter makes them here from the
// discovered locations, which takes a full snapshot first.
std::shared_ptr<const CleanupReviewLocations> HomeScreenController::reviewLocations() {
    if (reviewLocations_ && reviewLocations_->result == resultRevision_) return reviewLocations_->locations;
    std::optional<std::vector<JunkCandidate>> copies = services_.scan.takeReviewCopies();
    if (!copies) {
        const HomeFacts current = facts();
        copies = HomePresenter::copies(HomePresenter(current).discoveredCandidates());
    }
    std::shared_ptr<const CleanupReviewLocations> locations = CleanupReviewLocations::of(std::move(*copies));
    // The old result's copies are tens of thousands of locations: freed off this thread.
    if (reviewLocations_) letGo(std::move(reviewLocations_->locations));
    reviewLocations_ = ReviewLocations{resultRevision_, locations};
    return locations;
}

// Takes a pointer to void so that figures, flags and locations can all pass through. The shared
// pointer still remembers how to delete the real type, and the memory goes only when its last
// holder lets go, so a reader who still has the object is unaffected.
void HomeScreenController::letGo(std::shared_ptr<const void> held) const {
    if (held) services_.scan.letGo(std::move(held));
}

// The cache holds for one pair of revisions, since a new result and a new state can each change
// what the flags say. Edits that would otherwise force a full recount use stageFlags() or
// keepFlags() to have the flags ready for the next state revision.
std::shared_ptr<const std::vector<char>> HomeScreenController::selectedFlags() const {
    if (!selectedFlags_ || selectedFlags_->result != resultRevision_ || selectedFlags_->state != stateRevision_) {
        const auto& result = services_.scan.result.get();
        // With a result present resultFigures() is not empty, as it counts the figures itself when
        // none were prepared, so it can be used without a check.
        auto flags = std::make_shared<const std::vector<char>>(
            result ? resultFigures()->flags(*result, state->selectedCleanup) : std::vector<char>{});
        if (selectedFlags_) letGo(std::move(selectedFlags_->flags));
        selectedFlags_ = SelectedFlags{resultRevision_, stateRevision_, std::move(flags)};
    }
    return selectedFlags_->flags;
}

// Needs the leftovers service, which facts() checks before calling. The list depends on both the
// result and the leftovers, so a change of either rebuilds it. The returned reference points into
// the cache and holds until the next rebuild.
const std::vector<AppLeftover>& HomeScreenController::leftoversOutside() const {
    if (!leftoversOutside_ || leftoversOutside_->result != resultRevision_ ||
        leftoversOutside_->leftovers != leftoversRevision_) {
        leftoversOutside_ =
            LeftoversOutside{resultRevision_, leftoversRevision_,
                             HomeLeftoverFacts::outside(*services_.leftovers, services_.scan.result.get())};
    }
    return leftoversOutside_->items;
}

// Starts the screen afresh for a new result: default selection, new quit prompt, no file list and
// no open category. All of it is worked out first and then published in one change, so observers
// don't see the new result with half of the old screen state.
void HomeScreenController::followResult() {
    const auto& result = services_.scan.result.get();
    const std::optional<std::chrono::system_clock::time_point> date =
        result ? std::optional(result->date) : std::nullopt;
    // A result is recognised by its date. If one with the same date is published again, the method
    // stops here and the user's selection and open sheet survive; the caches are rebuilt anyway,
    // because the revision has already gone up.
    if (shownResult_ && *shownResult_ == date) return;
    shownResult_ = date;
    // Only what the default selection needs: the old selection's flags over the new result would be a waste.
    HomeFacts current;
    current.result = HomeScanResultRef::of(result);
    current.figures = resultFigures();
    const HomePresenter presenter(current);
    const auto& discovered = presenter.discoveredCandidates();
    HomeJunkScanController& scan = services_.scan;
    std::optional<std::set<std::string>> prepared = scan.takeDefaultSelection();
    // The worker's flags of its default selection come with its figures.
    std::shared_ptr<const std::vector<char>> flags;
    if (prepared && current.figures &&
        (prepared->empty() || current.figures->defaultFlags.size() == result->candidates.size())) {
        // This pointer shares ownership of the whole figures object but points at the flags inside
        // it. Nothing is copied, and the figures stay alive for as long as someone holds the
        // flags.
        flags = std::shared_ptr<const std::vector<char>>(current.figures, &current.figures->defaultFlags);
    }
    std::set<std::string> selection = std::move(prepared).value_or(std::set<std::string>{});
    if (selection.empty()) selection = HomePresenter::defaultSelection(discovered);
    HomeQuitPrompt prompt = quitPrompt(discovered);
    // Staged, so whoever draws the change reads the worker's flags rather than counting them again.
    stagedFlags_ = std::move(flags);
    // Keeps followingResult_ true during the change below and then puts the earlier value back,
    // even if the change throws. Restoring the earlier value rather than false keeps a nested call
    // from clearing the flag for the outer one.
    struct Following {
        bool& flag;
        bool before;
        ~Following() { flag = before; }
    } following{followingResult_, std::exchange(followingResult_, true)};
    change([&](HomeScreenState& screen) {
        // The old result's selections can hold tens of thousands of paths: they are freed off this thread.
        scan.letGo(std::exchange(screen.selectedCleanup, std::move(selection)));
        scan.letGo(std::exchange(screen.selection, {}));
        screen.availableQuitPrompt = std::move(prompt);
        screen.choosingFiles = false;
        screen.category.reset();
        screen.openedCategory.reset();  // a new result: the old sheet's ticks do not apply
    });
}

// Publishes nothing itself. The new figures appear in the next facts(), and the return value tells
// the caller whether they differ from the ones before.
bool HomeScreenController::setToolSummaries(std::optional<HomeToolSummary> largeFiles,
                                            std::optional<HomeToolSummary> duplicates) {
    if (largeFiles == largeFiles_ && duplicates == duplicates_) return false;
    largeFiles_ = std::move(largeFiles);
    duplicates_ = std::move(duplicates);
    return true;
}

// Assigned only when the value flips, so moving between two areas that are not the review list
// leaves `reviewing` untouched.
void HomeScreenController::setMainArea(HomeMainArea area) {
    if (const bool showing = area == HomeMainArea::reviewList; showing != reviewing.get()) reviewing = showing;
}

HomeQuitPrompt HomeScreenController::quitPrompt(const std::vector<const JunkCandidate*>& discovered) const {
    std::vector<JunkCandidate> quitToClean;
    for (const JunkCandidate* candidate : discovered) {
        if (candidate->isQuitToClean()) quitToClean.push_back(*candidate);
    }
    // Listing the running apps takes a while, and without such locations the prompt needs none of them.
    if (quitToClean.empty()) return HomeQuitPrompt({}, {});
    return HomeQuitPrompt(quitToClean, services_.scan.runningApps());
}

// Called at both ends of a recheck. At its start the identifier is set and the method returns;
// when it is cleared again, the prompt is built anew.
void HomeScreenController::refreshQuitPrompt() {
    // A recheck that ended may have changed which locations wait for an app, and the apps may have changed too.
    if (services_.scan.recheckingID->has_value()) return;
    HomeQuitPrompt prompt = quitPrompt(HomePresenter(facts()).discoveredCandidates());
    change([&](HomeScreenState& screen) { screen.availableQuitPrompt = std::move(prompt); });
}

// Runs for every report of a cleanup. It closes the file list once cleaning has begun, and it
// empties the selection when an outcome arrives.
void HomeScreenController::runChanged(const HomeCleanupRunState& run) {
    const std::optional<Uuid> outcome = run.cleanupOutcome ? std::optional(run.cleanupOutcome->id) : std::nullopt;
    // Compared by identifier, so an outcome counts as ended once. Reports carrying A, A, none and
    // B give true, false, false and true: dropping an outcome is not an end, but the next new one
    // is.
    const bool ended = outcome && outcome != seenOutcome_;
    seenOutcome_ = outcome;
    // Published only when something changes: a run reports often while it cleans.
    if (!(ended || (run.cleaning && state->choosingFiles))) return;
    // The finished cleanup is drawn in the turn that ends the run: a turn later, the cleaning card would first show
    // the engine's emptied progress ("Preparing cleanup…", an empty bar).
    change([&](HomeScreenState& screen) {
        screen.choosingFiles = false;
        // A large selection takes long to free: off this thread.
        if (ended) services_.scan.letGo(std::exchange(screen.selectedCleanup, {}));
    });
}

// Sends a button's command to its method. False means that the command isn't handled here. True
// only means that it is known: the action itself may still decline, for example because work is
// running or the button names no kind.
bool HomeScreenController::perform(const HomeButton& button) {
    HomeJunkScanController& scan = services_.scan;
    switch (button.command) {
    case HomeCommand::startScan: startScan(); break;
    case HomeCommand::cancelScan: cancel(); break;
    case HomeCommand::reviewFiles: setChoosingFiles(!state->choosingFiles); break;
    case HomeCommand::reviewTemporaryFiles: change([](HomeScreenState& screen) { screen.choosingFiles = true; }); break;
    case HomeCommand::reviewDeveloperStorage:
        // Unlike openReview(), this starts from the kind's ready locations and sends no review
        // event.
        openCategory(JunkCategory::developer, HomePresenter(facts()).readyIDs(JunkCategory::developer));
        break;
    case HomeCommand::stopCleanup: stopCleaning(); break;
    case HomeCommand::clean: startCleanupInPlace(HomePresenter(facts()).quitItems(), true); break;
    case HomeCommand::reviewKind:
        if (button.kind) openReview(*button.kind);
        break;
    case HomeCommand::rescanKind:
        if (button.kind) scanOneKind(*button.kind);
        break;
    case HomeCommand::toggleKind:
        if (button.kind) toggleKind(*button.kind);
        break;
    case HomeCommand::recheck: recheckLocation(button.path); break;
    case HomeCommand::stopRecheck: cancel(); break;
    case HomeCommand::quitAndRescan: quitAndRescan(button.identifiers); break;
    case HomeCommand::reviewSelection: reviewSelection(); break;
    case HomeCommand::closeSheet: closeReview(); break;
    case HomeCommand::setUpAdminHelper: setUpAdminHelper(); break;
    case HomeCommand::openApprovalSettings: helperSetUp_.openApprovalSettings(); break;
    case HomeCommand::setScanMode:
        // The mode and the folders stay as they are while work is running. The command still
        // counts as handled then.
        if (button.mode && !isWorking()) scan.setScanMode(*button.mode);
        break;
    case HomeCommand::includeFolder:
        if (!isWorking()) {
            scan.setAdditionalRoots(
                HomeReportText::addingFolders(scan.additionalRoots.get(), {FileURL(button.path, true)}));
        }
        break;
    case HomeCommand::removeFolder:
        if (!isWorking()) {
            scan.setAdditionalRoots(
                HomeScopePanelModel::removing(scan.additionalRoots.get(), FileURL(button.path, true)));
        }
        break;
    case HomeCommand::toggleScanOptions:
        change([](HomeScreenState& screen) { screen.showingScanOptions = !screen.showingScanOptions; });
        break;
    case HomeCommand::toggleBackgroundProcesses:
        change([](HomeScreenState& screen) { screen.showingBackgroundProcesses = !screen.showingBackgroundProcesses; });
        break;
    default: return false;
    }
    return true;
}

void HomeScreenController::startScan() { scanOneKindOr(std::nullopt); }

void HomeScreenController::scanOneKind(JunkCategory kind) { scanOneKindOr(kind); }

// Shared by the full scan, which passes no kind, and the scan of one kind. The last cleanup's
// outcome is dropped before the scan starts, and the file list and category sheet are closed
// afterwards.
void HomeScreenController::scanOneKindOr(std::optional<JunkCategory> kind) {
    if (isWorking()) return;
    services_.run.dropOutcome();
    services_.scan.startScan(kind);
    change([](HomeScreenState& screen) {
        screen.choosingFiles = false;
        screen.category.reset();
    });
}

// Serves both the scan's and the recheck's stop buttons. While a cleanup is being prepared the
// request goes to the quit controller instead, so the scan controller isn't told.
void HomeScreenController::cancel() {
    if (services_.quit.preparingCleanup.get()) {
        services_.quit.cancelQuit();
    } else {
        services_.scan.cancel();
    }
}

void HomeScreenController::setChoosingFiles(bool choosing) {
    services_.telemetry.trackFeatureAction(SorvelFeature::overview,
                                           choosing ? TelemetryAction::reviewFiles : TelemetryAction::backToResults);
    // Showing or hiding the list leaves the selection alone, so the current flags are carried over
    // to the state revision that the change creates.
    keepFlags();
    change([&](HomeScreenState& screen) { screen.choosingFiles = choosing; });
}

bool HomeScreenController::selectable() const { return !isWorking() && !services_.quit.needsRescan.get(); }

void HomeScreenController::select(const std::set<std::string>& paths, bool on) {
    if (!selectable()) return;
    // Must come before the change: it starts from the flags of the present state revision, which
    // the change makes out of date.
    stageFlags(paths, on);
    change([&](HomeScreenState& screen) {
        for (const auto& path : paths) {
            if (on) {
                screen.selectedCleanup.insert(path);
            } else {
                screen.selectedCleanup.erase(path);
            }
        }
    });
}

// Works out the next flags by marking just the given paths in a copy of the current ones, so a
// single tick in a large result needs no full count. If the cached flags don't belong to the
// present result and state, nothing is staged and selectedFlags() counts them later.
void HomeScreenController::stageFlags(const std::set<std::string>& paths, bool on) {
    letGo(std::move(stagedFlags_));
    const auto& result = services_.scan.result.get();
    if (!result || !selectedFlags_ || selectedFlags_->result != resultRevision_ ||
        selectedFlags_->state != stateRevision_)
        return;
    std::vector<char> flags = *selectedFlags_->flags;
    resultFigures()->mark(*result, flags, paths, on);
    stagedFlags_ = std::make_shared<const std::vector<char>>(std::move(flags));
}

// For edits that don't touch selectedCleanup. The flags are shared, not copied, and taken over as
// they are, so calling this before an edit that does change the selection would leave flags that
// don't match it.
void HomeScreenController::keepFlags() {
    letGo(std::move(stagedFlags_));
    if (selectedFlags_ && selectedFlags_->result == resultRevision_ && selectedFlags_->state == stateRevision_)
        stagedFlags_ = selectedFlags_->flags;
}

// Replaces the whole selection without staging flags for it, so the next selectedFlags() counts
// them afresh.
void HomeScreenController::setSelection(std::set<std::string> selected) {
    change([&](HomeScreenState& screen) { screen.selectedCleanup = std::move(selected); });
}

// Leftovers and Mac-wide junk keep their selections in their own controllers. The edit therefore
// works on a copy of the current set and hands the complete set back. A target whose service is
// absent is ignored.
void HomeScreenController::selectIn(HomeSelectionTarget target, const std::set<std::string>& paths, bool on) {
    if (!selectable()) return;
    const auto changed = [&](std::set<std::string> selected) {
        for (const auto& path : paths) {
            if (on) {
                selected.insert(path);
            } else {
                selected.erase(path);
            }
        }
        return selected;
    };
    if (target == HomeSelectionTarget::leftovers && services_.leftovers) {
        services_.leftovers->select(changed(services_.leftovers->selected.get()));
    } else if (target == HomeSelectionTarget::systemJunk && services_.systemJunk) {
        services_.systemJunk->select(changed(services_.systemJunk->selected.get()));
    }
}

// One kind is open at a time: toggling the open one closes it, and toggling another replaces it.
void HomeScreenController::toggleKind(JunkCategory kind) {
    change([&](HomeScreenState& screen) {
        screen.openKind = screen.openKind == kind ? std::nullopt : std::optional(kind);
    });
}

void HomeScreenController::openReview(JunkCategory kind) {
    services_.telemetry.trackFeatureAction(SorvelFeature::overview, TelemetryAction::reviewCategory);
    openCategory(kind, HomeLocationReview::commitIDs(facts(), kind));
}

// The sheet works on ticks of its own, in `selection`, so the cleanup selection stays put until
// foldTicks() merges them. The ticks start as the overlap of both sets: identifiers a, b and c
// with a cleanup selection of b and x give just b.
void HomeScreenController::openCategory(JunkCategory kind, const std::set<std::string>& ids) {
    std::set<std::string> chosen;
    for (const auto& path : ids) {
        if (state->selectedCleanup.count(path) != 0) chosen.insert(path);
    }
    change([&](HomeScreenState& screen) {
        screen.selection = std::move(chosen);
        screen.query.clear();
        // Two fields, because they end at different times: `category` says which sheet is showing,
        // while openedCategory says whose ticks still wait to be merged and can outlast the sheet.
        screen.openedCategory = kind;
        screen.category = kind;
    });
}

// Leaves openedCategory set, so commitCategorySelection() can still merge the ticks after the
// sheet has gone.
void HomeScreenController::closeReview() {
    change([](HomeScreenState& screen) { screen.category.reset(); });
}

// Changes only the open sheet's ticks. The cleanup selection follows when they are merged.
void HomeScreenController::tick(const std::string& path, bool on) {
    if (!selectable()) return;
    change([&](HomeScreenState& screen) {
        if (on) {
            screen.selection.insert(path);
        } else {
            screen.selection.erase(path);
        }
    });
}

void HomeScreenController::setQuery(const std::string& query) {
    // An unchanged query stops here, since any state change would also put the cached flags out of
    // date.
    if (state->query == query) return;
    change([&](HomeScreenState& screen) { screen.query = query; });
}

// Returns an edit for change() rather than making it, so callers can combine it with others in one
// change. The merged selection is worked out now, from the state before the edit. With no category
// waiting, the edit does nothing. The set is moved out when the edit runs, so each one is good for
// a single use.
std::function<void(HomeScreenState&)> HomeScreenController::foldTicks() const {
    if (!state->openedCategory) return [](HomeScreenState&) {};
    return [committed = HomeLocationReview::committed(facts(), *state->openedCategory, state->selection)](
               HomeScreenState& screen) mutable {
        screen.openedCategory.reset();
        screen.selectedCleanup = std::move(committed);
    };
}

void HomeScreenController::commitCategorySelection() {
    if (state->openedCategory) change(foldTicks());
}

// When the sheet was closed by a command, `category` is already empty and this returns. Otherwise
// the sheet is cleared and its ticks are merged in one change.
void HomeScreenController::categorySheetClosed() {
    if (!state->category) return;
    change([fold = foldTicks()](HomeScreenState& screen) {
        screen.category.reset();
        fold(screen);
    });
}

// Moves from the sheet to the file list in one change: ticks merged, sheet closed and list opened
// together, so observers see no state in between.
void HomeScreenController::reviewSelection() {
    if (!state->openedCategory) keepFlags();  // no sheet's ticks to fold in
    change([fold = foldTicks()](HomeScreenState& screen) {
        fold(screen);
        screen.category.reset();
        screen.choosingFiles = true;
    });
}

// An unknown path, a running task, a needed rescan or a missing result ends this before anything
// is changed.
void HomeScreenController::recheckLocation(const std::string& path) {
    const HomeFacts current = facts();
    // The scan controller refuses a recheck of a stale result: the selection stays as it is.
    if (HomePresenter(current).isWorking() || current.needsRescan || !current.result) return;
    const auto& candidates = current.result->candidates;
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const JunkCandidate& each) { return each.url.path == path; });
    if (found == candidates.end()) return;
    // The location and what lies under it leave both selections before it is measured again.
    std::vector<std::string> under;
    for (const auto& each : candidates) {
        // Rechecking /a/b also takes /a/b/c out of the selections, but not /a/d.
        if (FilePolicy::contains(found->url.path, each.url.path)) under.push_back(each.url.path);
    }
    // `under` holds its own copies of the paths, so the change below needs nothing from the result
    // once recheck() has run.
    services_.scan.recheck(*found);
    change([&](HomeScreenState& screen) {
        for (const auto& each : under) {
            screen.selectedCleanup.erase(each);
            screen.selection.erase(each);
        }
    });
}

void HomeScreenController::quitAndRescan(const std::set<std::string>& identifiers) {
    if (isWorking() || services_.quit.needsRescan.get() || identifiers.empty()) return;
    services_.quit.quitAppsAndRescan(identifiers);
    change([](HomeScreenState& screen) { screen.category.reset(); });
}

bool HomeScreenController::activate(const HomeQuitApp& app) const {
    return services_.activate && services_.activate(app);
}

// Takes its own copies of the locations, while startCleanupInPlace() takes pointers. Both read one
// snapshot before the run starts and finish in started().
void HomeScreenController::startCleanup(std::vector<JunkCandidate> items, bool includeExtras) {
    const HomeFacts current = facts();
    // Counted before the items are moved into the run, which leaves the vector without a
    // dependable size.
    const auto selectedCount = static_cast<std::int64_t>(items.size());
    started(services_.run.start(std::move(items), includeExtras, current, HomePresenter(current).isWorking(),
                                includeExtras ? extraRequests() : std::vector<CleanupRequest>{}),
            selectedCount, includeExtras, current);
}

void HomeScreenController::startCleanupInPlace(const std::vector<const JunkCandidate*>& chosen, bool includeExtras) {
    const HomeFacts current = facts();
    started(services_.run.start(chosen, includeExtras, current, HomePresenter(current).isWorking(),
                                includeExtras ? extraRequests() : std::vector<CleanupRequest>{}),
            static_cast<std::int64_t>(chosen.size()), includeExtras, current);
}

// Follows up on the run's decision, and a refusal changes nothing. `current` dates from before the
// start, so the extras are counted as they stood then: 12 chosen locations, 3 leftovers and 2
// Mac-wide items are sent as 17.
void HomeScreenController::started(HomeCleanupStart::Decision decision, std::int64_t selectedCount, bool includeExtras,
                                   const HomeFacts& current) {
    if (decision == HomeCleanupStart::Decision::refused) return;
    const std::int64_t extrasCount =
        includeExtras ? current.extras.leftoverCount + current.extras.macWideCount : std::int64_t{0};
    services_.telemetry.trackFeatureAction(
        SorvelFeature::overview, TelemetryAction::cleanSelection,
        {{"selected_count", SorvelTelemetryProperty::number(selectedCount + extrasCount)}});
    change([&](HomeScreenState& screen) {
        screen.category.reset();
        // With a decision other than start the file list stays open for now, and runChanged()
        // closes it once the run is cleaning.
        if (decision == HomeCleanupStart::Decision::start) screen.choosingFiles = false;
    });
}

void HomeScreenController::clearCleanupResult() {
    if (isWorking()) return;
    services_.run.clearOutcome();
}

void HomeScreenController::stopCleaning() { services_.run.stopCleaning(); }

void HomeScreenController::cancelQuitAndClean() { services_.run.cancel(); }

// Sums up what a cleanup would take along besides the junk locations. A source counts only if its
// service and its facts are both there; otherwise its figures keep their defaults.
HomeCleanupExtras HomeScreenController::cleanupExtras(const HomeFacts& current) const {
    HomeCleanupExtras extras;
    if (current.leftovers && services_.leftovers) {
        extras.leftoverCount = static_cast<std::int64_t>(current.leftovers->items.size());
        extras.leftoverBytes = current.leftovers->itemsBytes;
        // Loading or measuring is reported as busy only when some leftover is selected.
        extras.leftoversBusy = (current.leftovers->loading || current.leftovers->measuring) &&
                               !services_.leftovers->selected.get().empty();
    }
    if (current.macWide && services_.systemJunk) {
        extras.macWideCount = static_cast<std::int64_t>(current.macWide->cleanupItems.size());
        extras.macWideBytes = current.macWide->cleanupBytes;
        // Three things must hold together: the list is busy, the helper is on and something in the
        // list is selected. With the helper in another state, a busy list is not reported as
        // blocked.
        extras.macWideBlocked = current.macWide->busy &&
                                current.macWide->status.kind == SorvelAdminHelper::Status::Kind::on &&
                                !services_.systemJunk->selected.get().empty();
    }
    return extras;
}

// Turns the same two lists that cleanupExtras() counts into requests, leftovers first and Mac-wide
// items after them. It takes a snapshot of its own rather than the caller's.
std::vector<CleanupRequest> HomeScreenController::extraRequests() const {
    const HomeFacts current = facts();
    std::vector<CleanupRequest> requests;
    if (current.leftovers && services_.leftovers)
        requests = services_.leftovers->cleanupRequests(current.leftovers->items);
    if (current.macWide && services_.systemJunk) {
        for (auto& request : services_.systemJunk->cleanupRequests(current.macWide->cleanupItems))
            requests.push_back(std::move(request));
    }
    return requests;
}

void HomeScreenController::setUpAdminHelper() { helperSetUp_.turnOn(); }

// Each sheet has its own flag, so showing one does not close another.
void HomeScreenController::setShowing(HomeSheet sheet, bool showing) {
    change([&](HomeScreenState& screen) {
        switch (sheet) {
        case HomeSheet::coverage: screen.showCoverage = showing; break;
        case HomeSheet::appStorage: screen.showingAppStorage = showing; break;
        case HomeSheet::systemJunk: screen.showingSystemJunk = showing; break;
        case HomeSheet::kindMenu: screen.showingKindMenu = showing; break;
        }
    });
}

// Ends without a message when work is running, there is no result or no destination was chosen.
// Once a destination is known, a message follows whether the report was written or not.
void HomeScreenController::saveScanReport(const std::function<std::optional<FileURL>()>& choose) {
    if (isWorking()) return;
    const auto& current = services_.scan.result.get();
    if (!current) return;
    // The report is of the result as it was when the user asked, whatever arrives while the panel is open.
    const JunkScanResult result = *current;
    const auto destination = choose();
    if (!destination) return;
    std::optional<std::string> failure;
    // Building the report is inside the try as well, so an error in the identity or the encoding
    // reaches the user like a failed write.
    try {
        const auto identity = services_.identity ? services_.identity() : ScanDiagnosticReport::AppIdentity{};
        // Mode 0600 lets only the file's owner read and write the report.
        writeFileAtomically(*destination, ScanDiagnosticReport::encode(result, identity), 0600);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    change([&](HomeScreenState& screen) { screen.reportMessage = HomeReportText::reportMessage(failure); });
}

void HomeScreenController::addExtraFolders(const std::function<std::vector<FileURL>()>& choose) {
    if (isWorking()) return;
    const auto chosen = choose();
    HomeJunkScanController& scan = services_.scan;
    // Appended one at a time: each addition is a change of the scan controller.
    for (const auto& folder : chosen) {
        // Read again on each turn, because the folder before it may have changed the list.
        const auto& roots = scan.additionalRoots.get();
        auto added = HomeReportText::addingFolders(roots, {folder});
        // A list of unchanged length means that the folder added nothing, so the scan controller
        // is not given a change.
        if (added.size() != roots.size()) scan.setAdditionalRoots(std::move(added));
    }
}

void HomeScreenController::revealLeftovers() {
    if (services_.leftovers) services_.leftovers->requestReveal();
}

}  // namespace sorvel
