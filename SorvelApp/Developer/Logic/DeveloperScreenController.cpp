/*
 * Keeps the Developer screen's own view state (tab, query, order and open cards) and condenses the
 * cleaner controller's state into key values for the content, toolbar, cards and selection bar.
 * Observers set up in the constructor raise revision counters when the result or the command run
 * changes, and the keys carry those counters in place of the data itself. A third observer follows
 * the scanning flag and reports each scan to telemetry as one operation with a start and a finish.
 */
#include "SorvelApp/Developer/Logic/DeveloperScreenController.h"

#include "SorvelApp/Developer/Logic/DeveloperCleanerController.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetryProperty.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"

#include <utility>

namespace sorvel {

namespace Rules = DeveloperScreenRules;

// The callbacks hold a bare this, so the subscriptions kept in observations_ must not outlive this
// object.
DeveloperScreenController::DeveloperScreenController(Services services) : services_(std::move(services)) {
    DeveloperCleanerController& c = services_.controller;
    observations_.push_back(c.result.observeChanges([this](const auto&) { ++resultRevision_; }));
    observations_.push_back(c.commandRun.observeChanges([this](const auto&) { ++commandRevision_; }));
    observations_.push_back(c.scanning.observeChanges([this](bool scanning) { trackScanState(scanning); }));
}

DeveloperScreenController::~DeveloperScreenController() = default;

void DeveloperScreenController::setTab(Rules::Tab value) {
    // Choosing the current tab again returns here, before telemetry, so it isn't counted as a
    // filter action.
    if (value == tab.get()) return;
    services_.telemetry.trackFeatureAction(SorvelFeature::developer, TelemetryAction::filter);
    tab = value;
}

void DeveloperScreenController::setQuery(std::string value) {
    if (value == query.get()) return;
    query = std::move(value);
}

void DeveloperScreenController::setOrder(Rules::ProjectOrder value) {
    if (value == order.get()) return;
    services_.telemetry.trackFeatureAction(SorvelFeature::developer, TelemetryAction::sort);
    order = value;
}

void DeveloperScreenController::toggleExpanded(const std::string& id) {
    expanded.modify([&](std::set<std::string>& open) {
        // erase answers how many entries it removed: 1 means the card was open and is now closed,
        // 0 means it was closed and gets inserted.
        if (!open.erase(id)) open.insert(id);
    });
}

bool DeveloperScreenController::isOpen(const std::string& id) const {
    // A non-empty query opens every card without touching expanded, so clearing it brings back the
    // cards opened by hand.
    return expanded->contains(id) || !query->empty();
}

std::int64_t DeveloperScreenController::resultCount(const std::string& text) const {
    const DeveloperCleanerController& c = services_.controller;
    // Counts groups, not findings: one project with five matching findings adds 1.
    return static_cast<std::int64_t>(tab.get() == Rules::Tab::projects ? c.projectGroups(text).size()
                                                                       : c.toolGroups(text).size());
}

void DeveloperScreenController::trackScanState(bool scanning) {
    // A repeated value is ignored, so a start isn't opened twice nor a finish sent twice.
    if (scanning == wasScanning_) return;
    wasScanning_ = scanning;
    SorvelTelemetry& telemetry = services_.telemetry;
    if (scanning) {
        scanOperation_ = telemetry.startOperation(SorvelFeature::developer, SorvelOperation::developerScan);
        return;
    }
    // Result and message are read at the moment scanning turns false, so the cleaner controller
    // has to set both before it clears that flag.
    const DeveloperCleanerController& c = services_.controller;
    const auto& result = c.result.get();
    const auto count = result ? static_cast<std::int64_t>(result->findings.size()) : 0;
    telemetry.finishOperation(scanOperation_, Rules::scanStatus(result.has_value(), c.message.get()),
                              {{"result_count", SorvelTelemetryProperty::number(count)}});
    scanOperation_.reset();
}

DeveloperScreenController::ContentKey DeveloperScreenController::contentKey(bool compact) const {
    const DeveloperCleanerController& c = services_.controller;
    ContentKey key;
    key.compact = compact;
    key.hasTask = c.hasTask();
    key.cleanupBusy = c.cleanup().busy.get();
    key.busy = c.isBusy();
    key.stopping = c.cancellationRequested.get();
    key.needsRescan = c.needsRescan.get();
    // A running scan wins over an earlier result. Only the chosen branch fills its fields; the
    // others keep their defaults.
    if (c.scanning.get()) {
        const DeveloperScanProgress progress = c.progress.get().value_or(DeveloperScanProgress{});
        key.shown = ContentKey::Shown::scanning;
        key.headline = Rules::progressHeadline(progress.stage);
        key.detail = Rules::progressDetail(progress);
        // Takes the optional itself, unlike the headline and detail, so the rule can tell no
        // progress yet from a default progress value.
        key.fraction = Rules::progressFraction(c.progress.get());
    } else if (!c.result.get()) {
        key.shown = ContentKey::Shown::start;
        key.codeFolders = Rules::codeFoldersText(c.projectRoots.get());
        key.codeFoldersHelp = Rules::codeFoldersHelp(c.projectRoots.get(), c.home());
    } else {
        key.shown = ContentKey::Shown::result;
        // Set only in this branch, so a result edited during a scan leaves the key as it was.
        key.resultRevision = resultRevision_;
        key.codeFolders = Rules::codeFoldersLink(c.projectRoots.get());
    }
    return key;
}

DeveloperScreenController::ToolbarKey DeveloperScreenController::toolbarKey(bool compact) const {
    return {.tab = tab.get(), .compact = compact, .resultRevision = resultRevision_};
}

DeveloperScreenController::CardKey DeveloperScreenController::cardKey(const std::string& id,
                                                                      const std::vector<DeveloperFinding>& findings,
                                                                      bool withCommands, Motion motion) const {
    const DeveloperCleanerController& c = services_.controller;
    CardKey key;
    key.busy = c.isBusy();
    key.stopping = c.cancellationRequested.get();
    key.open = isOpen(id);
    // A closing card keeps its rows until the motion ends: open is false by then, but closing
    // still holds showsRows true.
    key.showsRows = key.open || motion.closing;
    key.motion = motion;
    key.resultRevision = resultRevision_;
    // Cards without commands leave this at its default, so new command output doesn't alter their
    // keys.
    if (withCommands) key.commandRevision = commandRevision_;
    key.findings.reserve(findings.size());
    for (const auto& finding : findings) {
        std::string findingID = finding.id();
        const bool kept = c.kept->contains(findingID);
        // With no recheck running the optional is empty and equals no id, so this is false.
        const bool rechecking = c.recheckingID.get() == findingID;
        // findingID is moved from here, so the lookups that need it come first.
        key.findings.push_back({std::move(findingID), c.isSelected(finding), kept, rechecking});
    }
    return key;
}

DeveloperScreenController::BarKey
DeveloperScreenController::barKey(const std::vector<DeveloperFinding>& selected) const {
    BarKey key;
    key.busy = services_.controller.isBusy();
    key.selected.reserve(selected.size());
    // The ids keep the caller's order, so the same findings in another order give a different
    // list.
    for (const auto& finding : selected) key.selected.push_back(finding.id());
    return key;
}

}  // namespace sorvel
