// The Home screen's actions behind its kinds list, its category sheet and the locations in it.
#include "SorvelApp/Home/Review/HomeCategorySheet.h"
#include "SorvelApp/Home/QuitAndClean/HomeCleanupRun.h"
#include "SorvelApp/Home/Scan/HomeJunkScanController.h"
#include "SorvelApp/Home/QuitAndClean/HomeQuitController.h"
#include "SorvelApp/Home/HomeJunkScanView.h"
#include "SorvelApp/Home/Review/HomeLocationReview.h"
#include "SorvelApp/Home/Review/HomeStorageResultsView.h"
#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/Shared/RevealInFileManager.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/AtomicFile.h"
#include "SorvelScanner/Junk/ScanDiagnosticReport.h"
#include "SorvelApp/Telemetry/RunningAppIdentity.h"
#include "SorvelApp/Home/Common/HomeFilePanels.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QScreen>

namespace sorvel {

// Carries the user's ticks between the cleanup selection and the category sheet, and runs the
// commands given from that sheet and the storage list. Opening a kind copies its part of the
// cleanup selection into a working set, ticks change only that set, and the commit folds it back
// once the sheet goes. Scans, rechecks, quits and added folders are turned down while the
// presenter reports work under way. Sheets, panels and addresses go to the host's callback when
// `services_` has one, and otherwise to the desktop or the toolkit.
QWidget* HomeJunkScanView::categorySheet() const { return categorySheet_.data(); }

void HomeJunkScanView::toggleKind(JunkCategory kind) {
    // Asking for the kind that is already open closes it, so at most one is open: with A open,
    // asking for B shows B, and asking for B again leaves none.
    state_.openKind = state_.openKind == kind ? std::nullopt : std::optional(kind);
    refresh();
}

void HomeJunkScanView::openReview(JunkCategory kind) {
    services_.telemetry.trackFeatureAction(SorvelFeature::overview, TelemetryAction::reviewCategory);
    const HomeFacts current = facts();
    std::set<std::string> chosen;
    // The working set starts as the overlap of this kind's commit IDs and the cleanup selection:
    // IDs {a, b, c} against a selection of {b, x} give {b}, and x stays untouched in the cleanup
    // selection.
    for (const auto& path : HomeLocationReview::commitIDs(current, kind)) {
        if (state_.selectedCleanup.count(path) != 0) chosen.insert(path);
    }
    state_.selection = std::move(chosen);
    state_.query.clear();
    // Two fields for one kind: `category` is the sheet that should show, while `openedCategory`
    // remembers whose ticks still wait for a commit. The second must outlast the first, because
    // closing empties `category` before the ticks are folded in.
    state_.openedCategory = kind;
    state_.category = kind;
    refresh();
}

void HomeJunkScanView::closeReview() {
    // Nothing is committed here: `syncCategorySheet` finds a sheet that is no longer wanted, ends
    // it and folds its ticks in.
    state_.category.reset();
    refresh();
}

void HomeJunkScanView::commitCategorySelection() {
    // More than one way of closing a sheet leads here. The first call empties `openedCategory`, so
    // a later one returns without folding the same ticks in twice.
    if (!state_.openedCategory) return;
    // Copied before the reset, which leaves the optional with no kind to commit.
    const JunkCategory kind = *state_.openedCategory;
    state_.openedCategory.reset();
    state_.selectedCleanup = HomeLocationReview::committed(facts(), kind, state_.selection);
}

void HomeJunkScanView::tick(const std::string& path, bool on) {
    // Ticks are frozen while work runs or a rescan is due. Otherwise only the working set changes;
    // the cleanup selection keeps its old value until the commit.
    if (HomePresenter(facts()).isWorking() || services_.quit.needsRescan.get()) return;
    if (on) {
        state_.selection.insert(path);
    } else {
        state_.selection.erase(path);
    }
    refresh();
}

void HomeJunkScanView::reviewSelection() {
    // Commits before the review list is turned on, so that the list starts from the ticks just
    // made. Ending the sheet afterwards finds nothing left to commit.
    commitCategorySelection();
    state_.category.reset();
    state_.choosingFiles = true;
    refresh();
}

void HomeJunkScanView::scanOneKind(JunkCategory kind) {
    if (HomePresenter(facts()).isWorking()) return;
    services_.run.dropOutcome();
    state_.choosingFiles = false;
    state_.category.reset();
    services_.controller.startScan(kind);
    refresh();
}

void HomeJunkScanView::recheckLocation(const std::string& path) {
    const HomeFacts current = facts();
    // The controller refuses a recheck of a stale result: the selection stays as it is.
    if (HomePresenter(current).isWorking() || current.needsRescan || !current.result) return;
    // `candidates` and `found` refer into the result that `current` holds, so `current` has to
    // live until the recheck has been handed its candidate.
    const auto& candidates = current.result->candidates;
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const JunkCandidate& each) { return each.url.path == path; });
    // A path that the current result doesn't list changes nothing, and both selections stay as
    // they are.
    if (found == candidates.end()) return;
    // The location and what lies under it leave both selections before it is measured again.
    for (const auto& each : candidates) {
        // Rechecking /a/b drops /a/b and /a/b/c from the selections and leaves /a/d ticked.
        if (FilePolicy::contains(found->url.path, each.url.path)) {
            state_.selectedCleanup.erase(each.url.path);
            // The working set has to lose the path too, or the next commit could be handed a
            // location whose measurement is being renewed.
            state_.selection.erase(each.url.path);
        }
    }
    services_.controller.recheck(*found);
    refresh();
}

void HomeJunkScanView::quitAndRescan(const std::set<std::string>& identifiers) {
    if (HomePresenter(facts()).isWorking()) return;
    // With no app named there is nothing to quit, so no rescan is started either.
    if (services_.quit.needsRescan.get() || identifiers.empty()) return;
    state_.category.reset();
    services_.quit.quitAppsAndRescan(identifiers);
    refresh();
}

void HomeJunkScanView::openStorageSettings() {
    services_.telemetry.trackFeatureAction(SorvelFeature::overview, TelemetryAction::storageSettings);
    // Linux has no Storage settings: the file manager on the home folder is the nearest place to look at space.
    open(QUrl::fromLocalFile(QString::fromStdString(services_.controller.home().path)).toString().toStdString(),
         QStringLiteral("Storage settings didn't open. No program on this computer opens folders."));
}

void HomeJunkScanView::open(const std::string& address, const QString& failure) {
    // The host's callback reports nothing back, so `failure` is shown only when the desktop was
    // asked.
    if (services_.openAddress) {
        services_.openAddress(address);
        return;
    }
    const QUrl url(QString::fromStdString(address));
    // An address that doesn't parse never reaches the desktop and ends in the same message as one
    // the desktop couldn't open.
    if (!url.isValid() || !QDesktopServices::openUrl(url)) DesktopOpening::sayNotOpened(this, failure);
}

void HomeJunkScanView::openStorage() {
    state_.showingAppStorage = true;
    if (storageSheet_) return;
    const auto& result = services_.controller.result.get();
    // The list takes its own copy of the candidates, so a scan that ends later doesn't change it.
    // With no result yet, the sheet opens on an empty list.
    HomeStorageResults list{.candidates = result ? result->candidates : std::vector<JunkCandidate>{}, .changes = {}};
    auto* sheet = new HomeStorageResultsView(
        std::move(list), {.reveal =
                              [this](const FileURL& url) {
                                  if (services_.reveal) {
                                      services_.reveal(url);
                                  } else {
                                      revealInFileManager(url, this);
                                  }
                              },
                          .open =
                              [this](const std::string& address) {
                                  if (services_.openAddress) {
                                      services_.openAddress(address);
                                      // The host's callback has no result, so handing the address
                                      // over counts as opened.
                                      return true;
                                  }
                                  return QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
                              },
                          .done =
                              [this] {
                                  state_.showingAppStorage = false;
                                  if (!storageSheet_) return;
                                  QWidget* sheet = storageSheet_;
                                  // Emptied before the sheet is ended, so a second call finds
                                  // nothing to end.
                                  storageSheet_ = nullptr;
                                  if (auto* window = qobject_cast<SheetWindow*>(sheet->window())) {
                                      Sheets::end(window, 0);
                                  } else {
                                      sheet->hide();
                                      // This runs from a callback of the sheet itself, so the
                                      // widget is hidden now and deleted only when the event loop
                                      // gets to it.
                                      sheet->deleteLater();
                                  }
                              }});
    storageSheet_ = sheet;
    const auto closed = [this, guard = QPointer<HomeJunkScanView>(this)] {
        // The callback can outlive the view, so no member may be touched before this check.
        if (!guard) return;
        state_.showingAppStorage = false;
        storageSheet_ = nullptr;
    };
    present(sheet, closed);
}

void HomeJunkScanView::syncCategorySheet(const HomePresenter& presenter) {
    const auto& wanted = state_.category;
    // A sheet goes when no kind is wanted or when it shows another kind. In the second case the
    // code below goes on to build the sheet for the wanted kind.
    if (categorySheet_ && (!wanted || categorySheet_->kind() != *wanted)) {
        QWidget* sheet = categorySheet_;
        categorySheet_ = nullptr;
        if (auto* window = qobject_cast<SheetWindow*>(sheet->window())) {
            Sheets::end(window, 0);
        } else {
            sheet->hide();
            sheet->deleteLater();
        }
        commitCategorySelection();
    }
    if (!wanted) return;
    if (!categorySheet_) {
        auto* sheet = new HomeCategorySheet(
            *wanted, actions(),
            [this](const std::string& query) {
                // An unchanged query ends here, so a sheet that reports the text it already had
                // causes no further redraw.
                if (state_.query == query) return;
                state_.query = query;
                refresh();
            },
            [this] { closeReview(); });
        const QScreen* screen = this->screen();
        sheet->setMaximumHeight(HomeCategorySheet::sheetHeight(
            screen ? std::optional(screen->availableGeometry().height()) : std::nullopt));
        categorySheet_ = sheet;
        // Closed by the window system (or its own close): the screen's category empties and the ticks fold in.
        const auto closed = [this, guard = QPointer<HomeJunkScanView>(this)] {
            if (!guard) return;
            categorySheet_ = nullptr;
            // An empty category means the screen itself asked for the close, and the code that
            // ended the sheet commits the ticks.
            if (!state_.category) return;
            state_.category.reset();
            commitCategorySelection();
            refresh();
        };
        // Filled before it is presented, so the sheet never shows without its content.
        sheet->update(presenter);
        if (services_.presentSheet) {
            services_.presentSheet(sheet, closed);
        } else {
            Sheets::present(window(), sheet, [closed](int) { closed(); });
        }
        return;
    }
    categorySheet_->update(presenter);
}

void HomeJunkScanView::saveScanReport() {
    if (HomePresenter(facts()).isWorking()) return;
    const auto& current = services_.controller.result.get();
    if (!current) return;
    // The report is of the result as it was when the user asked, whatever arrives while the panel is open.
    const JunkScanResult result = *current;
    const auto destination =
        services_.chooseReportFile ? services_.chooseReportFile() : HomeFilePanels::chooseReportFile(window());
    // Cancelling the panel leaves the earlier report message in place.
    if (!destination) return;
    std::optional<std::string> failure;
    try {
        // Encoding and writing share the `try`, so a failure of either becomes the message. Mode
        // 0600 lets only the file's owner read and write it.
        writeFileAtomically(*destination, ScanDiagnosticReport::encode(result, runningAppIdentity()), 0600);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Runs after success as well: an empty `failure` is how the presenter is told that the report
    // was saved.
    update([&failure](HomeScreenState& state) { state.reportMessage = HomePresenter::reportMessage(failure); });
}

void HomeJunkScanView::addExtraFolders() {
    if (HomePresenter(facts()).isWorking()) return;
    const auto chosen = services_.chooseFolders ? services_.chooseFolders() : HomeFilePanels::chooseFolders(window());
    if (chosen.empty()) return;
    HomeJunkScanController& controller = services_.controller;
    // Appended one at a time: each addition is a change of the controller.
    for (const auto& folder : chosen) {
        const auto& roots = controller.additionalRoots.get();
        auto added = HomePresenter::addingFolders(roots, {folder});
        // Only a changed count is published: with two roots, a list of three is set, while a
        // folder that leaves the count at two causes no change.
        if (added.size() != roots.size()) controller.setAdditionalRoots(std::move(added));
    }
    refresh();
}

}  // namespace sorvel
