/*
 * Holds the state of the Developer screen: code folders, scan result, selection, kept findings and
 * the latest tool command. A scan or recheck works on a copy of its inputs off the main thread and
 * posts its answer back, where a generation number decides whether it still counts. The two share
 * one task slot, so they cannot overlap. Cleanups, rechecks and commands then adjust the stored
 * result, and findings they touched lose their selection. Results are replaced through setResult,
 * which keeps the lookup maps in step.
 */
#include "SorvelApp/Developer/Logic/DeveloperCleanerController.h"

#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "SorvelScanner/Cleanup/ToolCommandRun.h"
#include "SorvelScanner/Developer/DeveloperToolCommands.h"
#include "SorvelScanner/Junk/RunningAppOwnership.h"
#include "SorvelScanner/RunningApps/RunningApplication.h"
#include "platform/CancellationError.h"
#include "platform/FailureText.h"
#include "platform/UnicodeText.h"
#include "platform/UserDefaults.h"
#include "platform/SaturatingMath.h"

#include <algorithm>
#include <exception>

namespace sorvel {

namespace {

// The localized case-insensitive containment of the screen's search.
bool containsText(std::string_view text, const std::string& lowerNeedle) {
    // Only the text is lowercased here. The needle has to arrive in lower case, or a capital
    // letter in it would never match.
    return UnicodeText::lowercased(text).find(lowerNeedle) != std::string::npos;
}

// A finding matches on its name, title or path, or on the title of its tool or ecosystem.
// Searching for a tool's title therefore brings up the findings of that tool.
bool matches(const DeveloperFinding& finding, const std::string& lowerNeedle) {
    return containsText(finding.name, lowerNeedle) || containsText(finding.title, lowerNeedle) ||
           containsText(finding.url.path, lowerNeedle) ||
           (finding.tool && containsText(title(*finding.tool), lowerNeedle)) ||
           (finding.ecosystem && containsText(title(*finding.ecosystem), lowerNeedle));
}

// The sum stops at the limit instead of overflowing, which would turn the largest group negative
// and sort it last.
std::int64_t groupBytes(const std::vector<DeveloperFinding>& findings) {
    std::int64_t sum = 0;
    for (const auto& finding : findings) sum = SaturatingMath::addBytes(sum, finding.bytes);
    return sum;
}

}  // namespace

// Creates the controller and then connects it. The outcome callback holds a plain pointer behind
// the lifetime guard; a shared pointer there would let the subscription keep the controller alive.
std::shared_ptr<DeveloperCleanerController> DeveloperCleanerController::make(Services services) {
    std::shared_ptr<DeveloperCleanerController> controller(new DeveloperCleanerController(std::move(services)));
    controller->loadProjectRoots();
    controller->outcomeObservation_ = controller->cleanup_.outcomes.subscribe(controller->lifetime_.guard(
        [self = controller.get()](const CleanupOutcome& outcome) { self->applyCleanupOutcome(outcome); }));
    return controller;
}

CleanupEngine& DeveloperCleanerController::cleanup() const { return cleanup_; }

// The scan, recheck and running-app functions may be left empty, and the methods that use them
// then fall back on the real ones. Without a home of its own, the controller takes the cleanup
// engine's.
DeveloperCleanerController::DeveloperCleanerController(Services services)
    : cleanup_(services.cleanup),
      defaults_(services.defaults),
      skippedFolders_(services.skippedFolders),
      executor_(services.executor),
      telemetry_(services.telemetry),
      home_(services.home ? *services.home : services.cleanup.home()),
      scanOperation_(std::move(services.scanOperation)),
      recheckOperation_(std::move(services.recheckOperation)),
      runningBundleIDs_(std::move(services.runningBundleIDs)),
      processes_(std::move(services.processes)) {}

DeveloperCleanerController::~DeveloperCleanerController() {
    // Ended first, so that guarded callbacks still on their way no longer reach a controller that
    // is being torn down.
    lifetime_.end();
    // The workers are joined next: the running scan or recheck is told to stop rather than waited for.
    if (task_) task_->request_stop();
}

// The one place that replaces the result. The maps copy from the value before it is moved, and
// they are filled before result is set, so code that reacts to the change finds groups that fit
// it.
void DeveloperCleanerController::setResult(std::optional<DeveloperScanResult> value) {
    projectsByID_.clear();
    findingsByProject_.clear();
    if (value) {
        // With a repeated project id, emplace keeps the first project and ignores the later one.
        for (const auto& project : value->projects) projectsByID_.emplace(project.id(), project);
        // Findings without a project gather under the empty id. projectGroup looks up real project
        // ids, so they do not turn up in a project's card.
        for (const auto& finding : value->findings) findingsByProject_[finding.projectID].push_back(finding);
    }
    result.set(std::move(value));
}

std::vector<std::string> DeveloperCleanerController::exclusions() const { return skippedFolders_.current(); }

std::set<std::string> DeveloperCleanerController::runningBundleIDs() const {
    // A supplied function replaces the system's list. Otherwise the identifiers of the running
    // apps are merged into one set, which removes duplicates.
    if (runningBundleIDs_) return runningBundleIDs_();
    std::set<std::string> identifiers;
    for (const RunningApplication& app : RunningApplications::list())
        identifiers.merge(RunningAppOwnership::identifiers(app.bundleURL, app.bundleIdentifier));
    return identifiers;
}

// Code folders.

void DeveloperCleanerController::loadProjectRoots() {
    // The presence of a stored list is what counts, so an empty one still means the user's own
    // choice and does not bring the suggestions back.
    if (const auto stored = defaults_.stringArrayForKey(projectFoldersKey)) {
        usesSuggestedRoots.set(false);
        std::vector<FileURL> roots;
        for (const auto& path : *stored) roots.emplace_back(path, true);
        projectRoots.set(std::move(roots));
        return;
    }
    usesSuggestedRoots.set(true);
    projectRoots.set(DeveloperScan::suggestedProjectRoots(home_));
}

// Writes the paths and then reads them back, so the observed folders come from the same place as
// they will at the next start. Saving also ends the use of suggested folders.
void DeveloperCleanerController::saveProjectRoots(const std::vector<FileURL>& roots) {
    std::vector<PropertyListValue> paths;
    for (const auto& root : roots) paths.emplace_back(root.path);
    defaults_.set(projectFoldersKey, PropertyListValue(std::move(paths)));
    loadProjectRoots();
}

void DeveloperCleanerController::addProjectRoot(const FileURL& folder) {
    // Rebuilt from its path in the same way as the stored folders are, so all the entries of the
    // list are made alike.
    const FileURL url(folder.path, true);
    const auto& roots = projectRoots.get();
    // A folder that is already listed returns before anything is saved. Adding one of the
    // suggested folders again thus does not turn the suggestions into a stored list.
    if (std::any_of(roots.begin(), roots.end(), [&](const FileURL& root) { return root.path == url.path; })) return;
    std::vector<FileURL> updated = roots;
    // While suggestions are in use, they are saved along with the new folder: three suggested
    // folders and one added give a stored list of four, which no longer follows the suggestions.
    updated.push_back(url);
    saveProjectRoots(updated);
}

// Removes by path. In suggested mode this stores the folders that are left, so the removed one
// does not return by itself.
void DeveloperCleanerController::removeProjectRoot(const FileURL& folder) {
    std::vector<FileURL> updated = projectRoots.get();
    std::erase_if(updated, [&](const FileURL& root) { return root.path == folder.path; });
    saveProjectRoots(updated);
}

void DeveloperCleanerController::useSuggestedRoots() {
    // Removing the key, and not storing an empty list, is what makes loadProjectRoots go back to
    // the suggestions.
    defaults_.removeObject(projectFoldersKey);
    loadProjectRoots();
}

// Scanning.

void DeveloperCleanerController::startScan() {
    // A set task_ means that a scan or recheck has not delivered its answer yet, even if it was
    // told to stop.
    if (task_ || cleanup_.busy.get()) return;
    // Suggested folders are worked out again for each scan, so the scan does not rely on the list
    // from when the controller was made.
    if (usesSuggestedRoots.get()) loadProjectRoots();
    // Marks the work that counts. If this is scan 5, a progress report from scan 4 that arrives
    // late carries 4 and is ignored.
    const std::uint64_t generation = ++generation_;
    scanning.set(true);
    cancellationRequested.set(false);
    message.set(std::nullopt);
    needsRescan.set(false);
    progress.set(DeveloperScanProgress{});
    // The old result and selection go before the new scan begins, so nothing from the previous
    // scan can be selected meanwhile.
    setResult(std::nullopt);
    selection.set({});

    std::stop_source stop;
    // Copies of a stop source share one state, so a request through task_ reaches the worker and
    // the answer below.
    task_ = stop;
    const auto post = lifetime_.poster(executor_);
    // Each report reaches the main thread on its own and counts only for this scan while it runs.
    DeveloperScan::Progress forwardProgress = [this, post, generation](const DeveloperScanProgress& report) {
        post([this, generation, report] {
            // Reports are queued and may arrive after the scan ended or a stop was asked for.
            // Without this test one of them could bring the progress display back.
            if (generation_ != generation || !scanning.get() || cancellationRequested.get()) return;
            progress.set(report);
        });
    };
    ScanOperation operation = scanOperation_;
    if (!operation) {
        operation = [](const FileURL& home, const std::vector<FileURL>& roots,
                       const std::vector<std::string>& exclusions, const std::set<std::string>& bundleIDs,
                       const DeveloperScan::Progress& report, std::stop_token stopToken) {
            DeveloperScan::Services services;
            services.stop = stopToken;
            return DeveloperScan::scan(home, roots, exclusions, bundleIDs, std::nullopt, {}, report, services);
        };
    }
    // The folders, exclusions and running apps are read while the captures are built, on the
    // calling thread. The worker uses these copies and does not read the controller's properties.
    runOffMainThread<DeveloperScanResult>(
        workers_, post,
        [stop, operation = std::move(operation), home = home_, roots = projectRoots.get(), excluded = exclusions(),
         bundleIDs = runningBundleIDs(), forwardProgress = std::move(forwardProgress)] {
            return operation(home, roots, excluded, bundleIDs, forwardProgress, stop.get_token());
        },
        [this, generation, stop](std::optional<DeveloperScanResult> value, std::exception_ptr error) {
            if (generation_ == generation) {
                // A stop after the value was made still drops it.
                if (value && !stop.stop_requested()) {
                    // The first selection is made of the findings marked as selected by default,
                    // less those the user keeps. It is collected before setResult moves the value
                    // away.
                    std::set<std::string> chosen;
                    for (const auto& finding : value->findings)
                        if (finding.selectedByDefault() && !kept->contains(finding.id())) chosen.insert(finding.id());
                    setResult(std::move(value));
                    progress.set(std::nullopt);
                    selection.set(std::move(chosen));
                } else {
                    progress.set(std::nullopt);
                    // Counts as stopped when a stop was asked for, when there is no error to
                    // report, or when the error is itself a cancellation. A scan that fails after
                    // the user pressed Stop therefore reads as stopped and not as failed.
                    const bool cancelled = stop.stop_requested() || !error || isCancellationError(error);
                    message.set(cancelled ? std::string(scanStoppedText)
                                          : std::string(scanFailedText) + failureText(error));
                }
            }
            // Runs after success, stop and failure alike, since task_ would otherwise stay set and
            // block later scans.
            finishScan(generation);
        });
}

// Frees the task slot and resets the flags, unless newer work has taken over, whose state must not
// be touched.
void DeveloperCleanerController::finishScan(std::uint64_t generation) {
    if (generation_ != generation) return;
    task_.reset();
    scanning.set(false);
    cancellationRequested.set(false);
}

// Only asks the work to stop. task_ stays set until the answer arrives, so no new scan can start
// in between. A second call, or one with nothing running, does nothing.
void DeveloperCleanerController::stop() {
    if (!task_ || cancellationRequested.get()) return;
    cancellationRequested.set(true);
    task_->request_stop();
}

// Switches keeping on or off. A finding that is newly kept also loses its selection, while one
// that is released is not selected again.
void DeveloperCleanerController::toggleKeep(const DeveloperFinding& finding) {
    std::set<std::string> keeping = kept.get();
    if (keeping.erase(finding.id()) != 0) {
        kept.set(std::move(keeping));
        return;
    }
    keeping.insert(finding.id());
    kept.set(std::move(keeping));
    std::set<std::string> chosen = selection.get();
    chosen.erase(finding.id());
    selection.set(std::move(chosen));
}

// Recheck.

void DeveloperCleanerController::recheck(const DeveloperFinding& given) {
    if (task_ || cleanup_.busy.get() || !result.get()) return;
    const auto& findings = result.get()->findings;
    // The finding passed in may be an old copy from a row, so the current one is looked up by id
    // and has to be open to a recheck still.
    const auto found = std::find_if(findings.begin(), findings.end(),
                                    [&](const DeveloperFinding& finding) { return finding.id() == given.id(); });
    if (found == findings.end() || !found->recheckCandidate) return;
    // Copied because markChanged below replaces the result, and the iterator points into its list.
    const DeveloperFinding finding = *found;
    // Takes the cleanup engine's lock before any state changes, so a refusal leaves the screen as
    // it was. From here on the token has to be given back, which the completion below does.
    const auto token = cleanup_.beginExternalOperation("Rechecking " + finding.name + "\u2026");
    if (!token) return;

    // Shares the counter with scans, so an answer to either is dropped once the other has started.
    const std::uint64_t generation = ++generation_;
    recheckingID.set(finding.id());
    cancellationRequested.set(false);
    message.set(std::string(recheckingText));
    std::set<std::string> chosen = selection.get();
    chosen.erase(finding.id());
    selection.set(std::move(chosen));
    // Not cleanable while it is measured again.
    markChanged(PathMatcher(std::vector<std::string>{finding.id()}));

    std::stop_source stop;
    task_ = stop;
    RecheckOperation operation = recheckOperation_;
    if (!operation) {
        operation = [](const DeveloperFinding& target, const FileURL& home, const std::vector<std::string>& excluded,
                       const std::set<std::string>& bundleIDs, std::stop_token stopToken) {
            DeveloperScan::Services services;
            services.stop = stopToken;
            return DeveloperScan::recheck(target, home, excluded, bundleIDs, std::nullopt, {}, services);
        };
    }
    // Plain pointers to the services, so that giving back the lock needs nothing from the
    // controller. Both objects have to outlive the posted step.
    MainThreadExecutor* executor = &executor_;
    CleanupCoordinator* cleanup = &cleanup_;
    // Made here, on the main thread, for the answer to check there.
    auto answer = lifetime_.guard([this, generation, stop](const std::string& id, std::optional<DeveloperFinding> fresh,
                                                           std::exception_ptr error) {
        recheckAnswered(generation, stop, id, std::move(fresh), error);
    });
    // Posted past the lifetime: the lock goes back whatever became of the controller.
    runOffMainThread<std::optional<DeveloperFinding>>(
        workers_, [executor](std::function<void()> step) { executor->post(std::move(step)); },
        [stop, finding, operation = std::move(operation), home = home_, excluded = exclusions(),
         bundleIDs = runningBundleIDs()] { return operation(finding, home, excluded, bundleIDs, stop.get_token()); },
        [answer, cleanup, token = *token, id = finding.id()](std::optional<std::optional<DeveloperFinding>> fresh,
                                                             std::exception_ptr error) mutable {
            // The lock goes back before the answer is handled, and it does so after an error as
            // well. The outer optional is empty when the work threw, the inner one when the
            // recheck returned no finding; value_or flattens both, and the error tells them apart.
            cleanup->endExternalOperation(token);
            answer(id, std::move(fresh).value_or(std::nullopt), error);
        });
}

// Puts the answer of a recheck into the result. After a stop or a failure the finding stays in the
// list in the state markChanged gave it, and just the message changes.
void DeveloperCleanerController::recheckAnswered(std::uint64_t generation, const std::stop_source& stop,
                                                 const std::string& id, std::optional<DeveloperFinding> fresh,
                                                 std::exception_ptr error) {
    if (generation_ != generation) return;
    if (!error && !stop.stop_requested()) {
        if (result.get()) {
            DeveloperScanResult updated = *result.get();
            // The old entry is removed even when no fresh one came back, so a finding the recheck
            // no longer reports leaves the list. A fresh one goes to the end and so comes last
            // within its tool's group.
            std::erase_if(updated.findings, [&](const DeveloperFinding& entry) { return entry.id() == id; });
            if (fresh) updated.findings.push_back(*fresh);
            setResult(std::move(updated));
            message.set(std::string(recheckedText));
        }
    } else if (stop.stop_requested() || !error || isCancellationError(error)) {
        message.set(std::string(recheckStoppedText));
    } else {
        message.set(std::string(recheckFailedText) + failureText(error) + ". Other results are retained.");
    }
    finishRecheck(generation);
}

// The same as finishScan for a recheck: it frees the slot and takes the recheck mark off the row.
void DeveloperCleanerController::finishRecheck(std::uint64_t generation) {
    if (generation_ != generation) return;
    task_.reset();
    recheckingID.set(std::nullopt);
    cancellationRequested.set(false);
}

// Marks the findings that overlap the given paths as changed, deselects them and returns their
// ids. A finding's id is matched as a path here. Nothing is counted as deleted, so no finding
// leaves the list.
std::set<std::string> DeveloperCleanerController::markChanged(const PathMatcher& affected) {
    std::set<std::string> touched;
    if (!result.get()) return touched;
    DeveloperScanResult marked = *result.get();
    for (auto& finding : marked.findings) {
        if (!affected.overlaps(finding.id())) continue;
        touched.insert(finding.id());
        // The empty first matcher stands for no deletions. If no updated finding comes back, the
        // old one stays as it is.
        if (auto changed = finding.updatingAfterCleanup(PathMatcher(), affected)) finding = std::move(*changed);
    }
    // Stops before any property is set, so nobody is notified of a change that did not happen.
    if (touched.empty()) return touched;
    setResult(std::move(marked));
    std::set<std::string> chosen = selection.get();
    for (const auto& id : touched) chosen.erase(id);
    selection.set(std::move(chosen));
    return touched;
}

// Cleanup outcomes.

void DeveloperCleanerController::applyCleanupOutcome(const CleanupOutcome& outcome) {
    if (!result.get()) return;
    std::vector<std::string> deletedPaths, affectedPaths;
    for (const auto& entry : outcome.entries) {
        // A cancelled entry changes nothing, while one that failed may have been removed in part
        // and counts as affected. Of one deleted, one failed and one cancelled entry, two are
        // affected and one is deleted.
        if (entry.status == CleanupStatus::cancelled) continue;
        affectedPaths.push_back(entry.url.path);
        if (entry.status == CleanupStatus::deleted) deletedPaths.push_back(entry.url.path);
    }
    if (affectedPaths.empty()) return;
    const PathMatcher deleted(deletedPaths), affected(affectedPaths);

    std::vector<DeveloperFinding> findings;
    std::set<std::string> touched;
    for (const auto& finding : result.get()->findings) {
        if (!affected.overlaps(finding.id())) {
            findings.push_back(finding);
            continue;
        }
        touched.insert(finding.id());
        // A finding for which no update comes back is left out of the new list.
        if (auto updated = finding.updatingAfterCleanup(deleted, affected)) findings.push_back(std::move(*updated));
    }
    if (touched.empty()) return;

    // Collects the projects that still own a finding, for the new project list, and the ids that
    // are left, for the selection.
    std::set<std::string> owning, remaining;
    for (const auto& finding : findings) {
        remaining.insert(finding.id());
        if (finding.projectID) owning.insert(*finding.projectID);
    }
    DeveloperScanResult updated = *result.get();
    updated.findings = std::move(findings);
    updated.projects = DeveloperScan::projects(updated.projects, owning);
    setResult(std::move(updated));
    std::set<std::string> chosen;
    // A selected finding stays selected if the cleanup did not touch it and it is still listed.
    // One that was cleaned in part is deselected, so it takes a new choice to clean it again.
    for (const auto& id : selection.get())
        if (!touched.contains(id) && remaining.contains(id)) chosen.insert(id);
    selection.set(std::move(chosen));
    needsRescan.set(true);
}

// Removes ids from the selection. Ids that are not selected are ignored.
void DeveloperCleanerController::deselectFindings(const std::vector<std::string>& ids) {
    std::set<std::string> chosen = selection.get();
    for (const auto& id : ids) chosen.erase(id);
    selection.set(std::move(chosen));
}

void DeveloperCleanerController::clean(std::vector<DeveloperFinding> findings) {
    // The engine reports back the ids to deselect. The guard is there because this can happen
    // after the controller has ended.
    cleanup_.cleanDeveloperFindings(
        std::move(findings), lifetime_.guard([this](const std::vector<std::string>& ids) { deselectFindings(ids); }),
        {});
}

// Groups, counts and selection.

std::vector<DeveloperGroup> DeveloperCleanerController::toolGroups(std::string_view search) const {
    if (!result.get()) return {};
    const std::string needle = UnicodeText::lowercased(search);
    std::vector<DeveloperGroup> groups;
    for (const DeveloperTool tool : allDeveloperTools) {
        // Groups are collected in the fixed order of the tools, and findings without a tool join
        // none. With a search, a tool whose findings do not match gets no group.
        DeveloperGroup group{std::string(rawValue(tool)), {}};
        for (const auto& finding : result.get()->findings)
            if (finding.tool == tool && (search.empty() || matches(finding, needle))) group.findings.push_back(finding);
        if (!group.findings.empty()) groups.push_back(std::move(group));
    }
    // Largest group first. The sort is stable, so tools with equal totals keep the fixed order and
    // do not swap places between rebuilds.
    std::stable_sort(groups.begin(), groups.end(), [](const DeveloperGroup& a, const DeveloperGroup& b) {
        return groupBytes(a.findings) > groupBytes(b.findings);
    });
    return groups;
}

// Keeps the order of the result's projects and leaves out those for which projectGroup returns
// nothing.
std::vector<DeveloperGroup> DeveloperCleanerController::projectGroups(std::string_view search) const {
    std::vector<DeveloperGroup> groups;
    if (!result.get()) return groups;
    for (const auto& project : result.get()->projects)
        if (auto group = projectGroup(project, search)) groups.push_back(std::move(*group));
    return groups;
}

std::optional<DeveloperGroup> DeveloperCleanerController::projectGroup(const DeveloperProject& project,
                                                                       std::string_view search) const {
    const auto found = findingsByProject_.find(project.id());
    if (found == findingsByProject_.end()) return std::nullopt;
    const std::string needle = UnicodeText::lowercased(search);
    // A match on the project's name keeps all its findings. Otherwise a finding has to match by
    // itself, and a project with no match is dropped.
    const bool projectMatches = search.empty() || containsText(project.name, needle);
    DeveloperGroup group{project.id(), {}};
    for (const auto& finding : found->second)
        if (projectMatches || matches(finding, needle)) group.findings.push_back(finding);
    if (group.findings.empty()) return std::nullopt;
    // Largest finding first, with equal sizes in the order of the scan.
    std::stable_sort(group.findings.begin(), group.findings.end(),
                     [](const DeveloperFinding& a, const DeveloperFinding& b) { return a.bytes > b.bytes; });
    return group;
}

std::optional<DeveloperProject> DeveloperCleanerController::project(const std::string& id) const {
    const auto found = projectsByID_.find(id);
    if (found == projectsByID_.end()) return std::nullopt;
    return found->second;
}

// Lists the tools with neither a trace in the scan nor a command to offer. Without a result the
// list is empty, because nothing has been looked for yet.
std::vector<DeveloperTool> DeveloperCleanerController::toolsWithNothingFound() const {
    if (!result.get()) return {};
    std::set<DeveloperTool> known = result.get()->toolsFound;
    for (const auto& available : result.get()->commands) known.insert(available.command.tool);
    std::vector<DeveloperTool> tools;
    for (const DeveloperTool tool : allDeveloperTools)
        if (!known.contains(tool)) tools.push_back(tool);
    return tools;
}

std::vector<DeveloperCommandAvailability> DeveloperCleanerController::commands(DeveloperTool tool) const {
    std::vector<DeveloperCommandAvailability> found;
    if (!result.get()) return found;
    for (const auto& available : result.get()->commands)
        if (available.command.tool == tool) found.push_back(available);
    return found;
}

// Lists the tools that offer a command but have no finding. toolGroups leaves these out, so they
// need a list of their own.
std::vector<DeveloperTool> DeveloperCleanerController::commandOnlyTools() const {
    std::vector<DeveloperTool> tools;
    if (!result.get()) return tools;
    const auto& findings = result.get()->findings;
    for (const DeveloperTool tool : allDeveloperTools) {
        const bool found = std::any_of(findings.begin(), findings.end(),
                                       [tool](const DeveloperFinding& finding) { return finding.tool == tool; });
        if (!found && !commands(tool).empty()) tools.push_back(tool);
    }
    return tools;
}

std::vector<DeveloperFinding> DeveloperCleanerController::selectedFindings() const {
    std::vector<DeveloperFinding> chosen;
    if (!result.get()) return chosen;
    for (const auto& finding : result.get()->findings)
        if (finding.canClean() && isSelected(finding)) chosen.push_back(finding);
    return chosen;
}

// Leaves out commandRun, so callers that care about a running command have to check it as well.
bool DeveloperCleanerController::isBusy() const { return scanning.get() || cleanup_.busy.get(); }

// Keeping wins over the selection, so a kept finding is not selected even if its id is in the set.
bool DeveloperCleanerController::isSelected(const DeveloperFinding& finding) const {
    return selection->contains(finding.id()) && !kept->contains(finding.id());
}

// Selecting a kept finding also ends its keeping, since isSelected would go on saying no
// otherwise. Deselecting leaves the kept set alone, and a finding that cannot be cleaned is
// ignored.
void DeveloperCleanerController::setSelected(const DeveloperFinding& finding, bool selected) {
    if (!finding.canClean()) return;
    std::set<std::string> chosen = selection.get();
    if (!selected) {
        chosen.erase(finding.id());
        selection.set(std::move(chosen));
        return;
    }
    chosen.insert(finding.id());
    selection.set(std::move(chosen));
    std::set<std::string> keeping = kept.get();
    if (keeping.erase(finding.id()) != 0) kept.set(std::move(keeping));
}

std::vector<DeveloperFinding>
DeveloperCleanerController::cleanableFindings(const std::vector<DeveloperFinding>& findings) {
    std::vector<DeveloperFinding> cleanable;
    std::copy_if(findings.begin(), findings.end(), std::back_inserter(cleanable),
                 [](const DeveloperFinding& finding) { return finding.canClean(); });
    return cleanable;
}

// Compares the selected findings with the cleanable ones; the others do not count. Of three
// cleanable findings, none selected gives none, one gives some and three give all.
DeveloperCleanerController::GroupSelection
DeveloperCleanerController::selectionState(const std::vector<DeveloperFinding>& findings) const {
    const auto cleanable = cleanableFindings(findings);
    const auto count = std::count_if(cleanable.begin(), cleanable.end(),
                                     [this](const DeveloperFinding& finding) { return isSelected(finding); });
    // Tested first, so a group without cleanable findings gives none. The comparison below would
    // see 0 equal to 0 and call it all.
    if (count == 0) return GroupSelection::none;
    return static_cast<std::size_t>(count) == cleanable.size() ? GroupSelection::all : GroupSelection::some;
}

void DeveloperCleanerController::setGroupSelected(const std::vector<DeveloperFinding>& findings, bool selected) {
    for (const auto& finding : cleanableFindings(findings)) setSelected(finding, selected);
}

// Tool commands.

void DeveloperCleanerController::runCommand(const DeveloperCommandAvailability& availability) {
    // One command runs at a time, and none during a scan, whose new result would not know what the
    // command changed.
    if ((commandRun.get() && commandRun.get()->isRunning()) || scanning.get()) return;
    std::stop_source stop;
    const std::string id = availability.id();
    // The completion has to be built before the telemetry operation exists. Both share this
    // holder, which is filled at the end once the run has been accepted.
    auto operation = std::make_shared<std::optional<Uuid>>();
    SorvelTelemetry* telemetry = telemetry_;
    auto output = [this, post = lifetime_.poster(executor_), id](const std::string& text) {
        post([this, id, text] { showOutput(id, text); });
    };
    auto finish = lifetime_.guard([this, availability](DeveloperCommandRun::Finished finished) {
        commandFinished(availability, std::move(finished));
    });
    // The engine records the freed space and gives the lock back before this runs.
    auto completion = [finish, operation, telemetry](const ToolCommandOutcome& outcome) mutable {
        // Stays blocked when the command did not run and was not stopped either, in which case the
        // failure text becomes the message.
        TelemetryOperationStatus status = TelemetryOperationStatus::blocked;
        DeveloperCommandRun::Finished finished;
        if (outcome.result) {
            const DeveloperCommandResult& run = *outcome.result;
            // Cancelled is tested before succeeded, so a run that was stopped counts as cancelled
            // whatever its other flag says.
            status = run.cancelled   ? TelemetryOperationStatus::cancelled
                     : run.succeeded ? TelemetryOperationStatus::succeeded
                                     : TelemetryOperationStatus::failed;
            finished = {run.succeeded, run.message, run.output, run.freedBytes, run.reportedBytes};
        } else if (outcome.stoppedBeforeStart) {
            status = TelemetryOperationStatus::cancelled;
            finished.message = std::string(commandStoppedBeforeStartText);
        } else {
            finished.message = outcome.failure;
        }
        // Uses the copied telemetry pointer and not the controller, so the operation is closed
        // even if the controller has ended. The guarded finish comes after it.
        if (telemetry) telemetry->finishOperation(*operation, status);
        finish(std::move(finished));
    };
    // A refused run returns here with no run shown and no telemetry operation opened.
    if (!runToolCommand(cleanup_, availability, processes_, std::move(output), stop.get_token(), std::move(completion)))
        return;
    // The lines from here on rely on the completion arriving later, since they show the run as
    // running and fill the holder that the completion reads. The empty string is output that has
    // not come yet.
    commandTask_ = stop;
    commandRun.set(DeveloperCommandRun{id, std::string()});
    if (telemetry_) *operation = telemetry_->startOperation(SorvelFeature::developer, SorvelOperation::toolCommand);
}

void DeveloperCleanerController::commandFinished(const DeveloperCommandAvailability& availability,
                                                 DeveloperCommandRun::Finished finished) {
    const std::string id = availability.id();
    // What the tool may have removed is offered no more until it is checked again.
    std::vector<std::string> touched;
    // Two kinds of path are marked: the locations measured for this command and the findings that
    // name it among their commands.
    for (const auto& url : DeveloperToolCommands::measuredURLs(availability, home_)) touched.push_back(url.path);
    if (result.get())
        for (const auto& finding : result.get()->findings)
            if (std::find(finding.commandIDs.begin(), finding.commandIDs.end(), id) != finding.commandIDs.end())
                touched.push_back(finding.id());
    markChanged(PathMatcher(touched));
    commandRun.set(DeveloperCommandRun{id, std::move(finished)});
    commandTask_.reset();
    // Without a scan result there is nothing out of date, so no new scan is suggested.
    if (result.get()) needsRescan.set(true);
}

void DeveloperCleanerController::showOutput(const std::string& commandID, const std::string& output) {
    const auto& run = commandRun.get();
    // Output is posted and can arrive after the run has finished or been dismissed. Storing it
    // then would turn a finished run back into a running one, because text as the state means
    // running.
    if (!run || run->commandID != commandID || !run->isRunning()) return;
    // The new text replaces the old and is cut to its last characters, so the newest output stays
    // visible and a long run does not grow the label without limit.
    commandRun.set(
        DeveloperCommandRun{commandID, UnicodeText::lastCharacters(output, DeveloperCommandRun::shownOutputLength)});
}

// Clears a finished result. A running command is left alone, since its Stop link would vanish
// while it went on working.
void DeveloperCleanerController::dismissCommandResult() {
    if (commandRun.get() && !commandRun.get()->isRunning()) commandRun.set(std::nullopt);
}

}  // namespace sorvel
