// The Home screen's review list and finished-cleanup view: what it hands them and what it does for their
// callbacks.
#include "SorvelApp/Home/Review/CleanupReviewView.h"
#include "SorvelApp/Home/Finished/HomeCleanupFinishedView.h"
#include "SorvelApp/Home/Scan/HomeJunkScanController.h"
#include "SorvelApp/Home/QuitAndClean/HomeQuitController.h"
#include "SorvelApp/Home/HomeJunkScanView.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"

#include <algorithm>

namespace sorvel {

// Creates the review list on the first call and afterwards feeds new inputs to the same widget.
// Which setter it uses depends on whether the result revision has moved since locations were last
// handed over.
QWidget* HomeJunkScanView::reviewListContent(const HomeFacts& current) {
    const HomePresenter presenter(current);
    // A tick changes the selection only: the list keeps the locations it has until another result comes.
    const bool sameLocations = review_ && reviewRevision_ == resultRevision_;
    // With unchanged locations the candidates are left empty to save the copy. Such inputs must go
    // to `setInputsKeepingLocations`, since the empty vector does not mean that nothing was found.
    CleanupReviewInputs inputs{
        .candidates =
            sameLocations ? std::vector<JunkCandidate>{} : HomePresenter::copies(presenter.discoveredCandidates()),
        .selected = state_.selectedCleanup,
        .busy = presenter.isWorking(),
        .needsRescan = current.needsRescan,
        .checkedCategories = current.result ? current.result->scannedCategories : std::set<JunkCategory>{},
        .actionLabel =
            HomePresenter::actionTitle(presenter.quitBytes(), static_cast<std::int64_t>(presenter.quitApps().size())),
        .rechecking = current.recheckingID.has_value(),
    };
    // Apps to quit and apps already closed both count as eligible; without a prompt the set stays
    // empty.
    if (state_.availableQuitPrompt) {
        for (const auto& item : state_.availableQuitPrompt->quitItems) inputs.eligibleQuitIDs.insert(item.id());
        for (const auto& item : state_.availableQuitPrompt->closedItems) inputs.eligibleQuitIDs.insert(item.id());
    }
    if (!review_) {
        // The callbacks are installed once and outlive this call, so they read members and fresh
        // facts rather than capture `current`, which would go stale.
        review_ = new CleanupReviewView(CleanupReviewView::Callbacks{
            .select =
                [this](const std::set<std::string>& selected) {
                    update([&](auto& s) { s.selectedCleanup = selected; });
                },
            .onRecheck = [this](const JunkCandidate& candidate) { recheckLocation(candidate.url.path); },
            .onStopRecheck = [this] { services_.controller.cancel(); },
            .onBack = [this] { setChoosingFiles(false); },
            .onClean = [this](const std::vector<JunkCandidate>& locations) { startCleanup(locations, false); },
            .onQuit =
                [this](const std::set<std::string>& apps) {
                    // Checked at click time, because work may have begun or a rescan become due
                    // since the list was drawn.
                    if (HomePresenter(facts()).isWorking() || services_.quit.needsRescan.get() || apps.empty()) return;
                    state_.category.reset();
                    services_.quit.quitAppsAndRescan(apps);
                },
            .onScan = [this] { startScan(); },
            .onAccess =
                [this] {
                    perform(HomeButton{"", HomeCommand::openFullDiskAccess});
                },
            .onSelectAll =
                [this] { services_.telemetry.trackFeatureAction(SorvelFeature::overview, TelemetryAction::selectAll); },
        });
    }
    if (sameLocations) {
        review_->setInputsKeepingLocations(std::move(inputs));
    } else {
        review_->setInputs(std::move(inputs));
        // Recorded only after the full locations were handed over; otherwise the next call would
        // keep those of an older result.
        reviewRevision_ = resultRevision_;
    }
    // A height set from outside wins, else the widget's own height less 70, and never below 360:
    // with none set, a height of 700 gives 630, while 400 gives 330 and so 360.
    review_->setFixedHeight(static_cast<int>(std::max(reviewHeight_ > 0 ? reviewHeight_ : height() - 70.0, 360.0)));
    return review_;
}

// The run must already hold a cleanup outcome, since it is dereferenced unchecked. `displayPath`
// captures its own copy of the facts because the view may call it after `current` is gone.
QWidget* HomeJunkScanView::finishedContent(const HomeFacts& current) {
    HomeCleanupFinishedView::Inputs inputs{
        .outcome = *current.run.cleanupOutcome,
        .leftAlone = current.run.leftAlone,
        .cleanedApps = current.run.cleanedApps,
        .busy = HomePresenter(current).isWorking(),
        .isActive = current.isActive,
        .displayPath = [current](const FileURL& url) { return HomePresenter(current).displayPath(url); },
        .onDone = [this] { clearCleanupResult(); },
        .onScanAgain = [this] { startScan(); },
        .onQuitApps = [this] { startScan(); },
    };
    if (finished_) {
        finished_->setInputs(std::move(inputs));
    } else {
        finished_ = new HomeCleanupFinishedView(std::move(inputs));
    }
    return finished_;
}

void HomeJunkScanView::setToolSummaries(std::optional<HomeToolSummary> largeFiles,
                                        std::optional<HomeToolSummary> duplicates) {
    // Compared before the moves below, which leave the arguments unspecified. Equal summaries cost
    // no redraw.
    if (largeFiles == largeFiles_ && duplicates == duplicates_) return;
    largeFiles_ = std::move(largeFiles);
    duplicates_ = std::move(duplicates);
    refresh();
}

void HomeJunkScanView::setReviewHeight(double height) {
    if (height == reviewHeight_) return;
    // Stored even while no review list exists, so that `reviewListContent` can apply it when it
    // creates one.
    reviewHeight_ = height;
    if (review_) review_->setFixedHeight(static_cast<int>(std::max(height, 360.0)));
}

}  // namespace sorvel
