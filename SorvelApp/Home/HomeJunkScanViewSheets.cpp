// The Home screen's sheets, panels and popover: the coverage, category, app-data and Mac-wide junk sheets, the "Scan
// one kind" menu, the report and folder panels and the places it opens.
#include "SorvelApp/Home/HomeJunkScanView.h"
#include "SorvelApp/Home/Common/HomeFilePanels.h"
#include "SorvelApp/Home/Review/HomeCategorySheet.h"
#include "SorvelApp/Home/Review/HomeStorageResultsView.h"
#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/Shared/RevealInFileManager.h"
#include "SorvelApp/Home/Scan/HomeCoverageSheet.h"
#include "SorvelApp/Home/Scan/HomeScopePanel.h"
#include "SorvelApp/Home/Review/SystemJunkReviewSheet.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Controllers/SystemJunkController.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QScreen>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace sorvel {

namespace {

// Ends a sheet the screen presented, in its sheet window or wherever the host showed it.
void dismissSheet(QWidget* sheet) {
    // Only a sheet in a toolkit window can be ended through `Sheets`. One the host placed
    // elsewhere is hidden at once and deleted later, because this can run from the sheet's own
    // button callback.
    if (auto* window = qobject_cast<SheetWindow*>(sheet->window())) {
        Sheets::end(window, 0);
    } else {
        sheet->hide();
        sheet->deleteLater();
    }
}

}  // namespace

void HomeJunkScanView::present(QWidget* sheet, std::function<void()> closed) {
    // Callers pass callbacks that capture a plain `this`. Tying them to `lifetime_` here covers
    // both ways of presenting.
    closed = lifetime_.guard(std::move(closed));
    if (services_.presentSheet) {
        services_.presentSheet(sheet, closed);
    } else {
        // The sheet's result code is dropped: callers learn only that it closed.
        Sheets::present(window(), sheet, [closed](int) { closed(); });
    }
}

QWidget* HomeJunkScanView::categorySheet() const { return categorySheet_.data(); }

void HomeJunkScanView::showKindMenu() {
    auto* anchor =
        content_ ? content_->findChild<QWidget*>(QString::fromLatin1(HomeScopePanel::kindMenuButtonName)) : nullptr;
    // The button is looked up by name in the current page, so nothing opens when the page doesn't
    // have it. The showing flag is set only after this check, and so never without a menu.
    if (!anchor || kindMenu_) return;
    screen_.setShowing(HomeSheet::kindMenu, true);
    auto* popover = new Popover(this);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(HomeScopePanel::kindMenu(lifetime_.guard([this](JunkCategory kind) {
        if (kindMenu_) kindMenu_->close();
        screen_.scanOneKind(kind);
    })));
    kindMenu_ = popover;
    // Tied to the popover's destruction rather than to the choice of a kind, so the flag is also
    // cleared when the menu goes without a choice.
    connect(popover, &QObject::destroyed, this, [closed = lifetime_.guard([this] {
                screen_.setShowing(HomeSheet::kindMenu, false);
            })]() mutable { closed(); });
    // The size must be settled before the move, which uses the height: a popover 200 high is
    // placed 206 above the button's top edge, leaving a gap of 6.
    popover->adjustSize();
    // Above the button, its edge towards it.
    popover->move(anchor->mapToGlobal(QPoint(0, -popover->height() - 6)));
    popover->show();
}

void HomeJunkScanView::setShowingSystemJunk(bool showing) {
    screen_.setShowing(HomeSheet::systemJunk, showing);
    if (!showing) {
        if (QWidget* sheet = systemJunkSheet_) {
            // Emptied before the sheet is dismissed, so a call that arrives during the dismissal
            // finds nothing to end.
            systemJunkSheet_ = nullptr;
            dismissSheet(sheet);
        }
        return;
    }
    if (systemJunkSheet_ || !services_.systemJunk) return;
    const HomeFacts current = facts();
    // Worked out once, when the sheet is built: the helper must be on, no work under way and no
    // rescan due. Missing Mac-wide facts count as not editable.
    const bool editable = current.macWide && current.macWide->status.kind == SorvelAdminHelper::Status::Kind::on &&
                          !HomePresenter(current).isWorking() && !current.needsRescan;
    // The sheet's own close button comes back through this method, so it clears the flag and the
    // pointer just as a close by the screen does.
    auto* sheet = new SystemJunkReviewSheet(*services_.systemJunk, editable, [this] { setShowingSystemJunk(false); });
    systemJunkSheet_ = sheet;
    // Runs when the sheet has already closed, so it only brings the pointer and the flag up to
    // date and dismisses nothing.
    const auto closed = [this] {
        systemJunkSheet_ = nullptr;
        screen_.setShowing(HomeSheet::systemJunk, false);
    };
    present(sheet, closed);
}

void HomeJunkScanView::openCoverage() {
    // Counted on each request, even when the sheet is already up and no second one is built.
    services_.telemetry.trackFeatureAction(SorvelFeature::overview, TelemetryAction::viewCoverage);
    screen_.setShowing(HomeSheet::coverage, true);
    if (coverageSheet_) return;
    const HomeFacts current = facts();
    auto* sheet = new HomeCoverageSheet(HomePresenter(current), actions(), [this] { closeCoverage(); });
    coverageSheet_ = sheet;
    const auto closed = [this] {
        coverageSheet_ = nullptr;
        screen_.setShowing(HomeSheet::coverage, false);
    };
    present(sheet, closed);
}

void HomeJunkScanView::closeCoverage() {
    // The flag is cleared before the pointer is checked, so it can't stay set when there is no
    // sheet.
    screen_.setShowing(HomeSheet::coverage, false);
    if (!coverageSheet_) return;
    QWidget* sheet = coverageSheet_;
    coverageSheet_ = nullptr;
    dismissSheet(sheet);
}

void HomeJunkScanView::openStorageSettings() {
    services_.telemetry.trackFeatureAction(SorvelFeature::overview, TelemetryAction::storageSettings);
    // Linux has no Storage settings: the file manager on the home folder is the nearest place to look at space.
    open(QUrl::fromLocalFile(QString::fromStdString(services_.controller.home().path)).toString().toStdString(),
         QStringLiteral("Storage settings didn't open. No program on this computer opens folders."));
}

void HomeJunkScanView::open(const std::string& address, const QString& failure) {
    // A host callback takes over completely: whether the address opened isn't known here, and no
    // message is shown.
    if (services_.openAddress) {
        services_.openAddress(address);
        return;
    }
    const QUrl url(QString::fromStdString(address));
    if (!url.isValid() || !QDesktopServices::openUrl(url)) DesktopOpening::sayNotOpened(this, failure);
}

void HomeJunkScanView::reveal(const FileURL& url) {
    if (services_.reveal) {
        services_.reveal(url);
    } else {
        revealInFileManager(url, this);
    }
}

void HomeJunkScanView::openStorage() {
    screen_.setShowing(HomeSheet::appStorage, true);
    if (storageSheet_) return;
    const auto& result = services_.controller.result.get();
    // The candidates are copied as they are now, and the open sheet isn't given later results
    // through this list. Without a result the list is empty.
    HomeStorageResults list{.candidates = result ? result->candidates : std::vector<JunkCandidate>{}, .changes = {}};
    auto* sheet = new HomeStorageResultsView(
        std::move(list), {.reveal = [this](const FileURL& url) { reveal(url); },
                          .open =
                              [this](const std::string& address) {
                                  if (services_.openAddress) {
                                      services_.openAddress(address);
                                      // The host's callback returns nothing, so the sheet is told
                                      // that the address opened.
                                      return true;
                                  }
                                  return QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
                              },
                          .done =
                              [this] {
                                  screen_.setShowing(HomeSheet::appStorage, false);
                                  if (!storageSheet_) return;
                                  // The exchange empties the pointer before the dismissal starts,
                                  // so the closed callback and a repeated `done` have no sheet
                                  // left to end.
                                  dismissSheet(std::exchange(storageSheet_, nullptr));
                              }});
    storageSheet_ = sheet;
    present(sheet, [this] {
        storageSheet_ = nullptr;
        screen_.setShowing(HomeSheet::appStorage, false);
    });
}

void HomeJunkScanView::syncCategorySheet(const HomePresenter& presenter) {
    const auto& wanted = state().category;
    // Called with each new presenter, this brings the sheet in line with the wanted category: it
    // ends a sheet of the wrong kind, builds a missing one and updates one that still fits.
    if (categorySheet_ && (!wanted || categorySheet_->kind() != *wanted)) {
        dismissSheet(std::exchange(categorySheet_, nullptr));
        // The ticks made in the sheet are folded in here, on the way out, whether the category was
        // emptied or replaced by another.
        screen_.commitCategorySelection();
    }
    if (!wanted) return;
    if (!categorySheet_) {
        // The sheet's callbacks change only the screen controller's state. Closing it empties the
        // category there, and the sheet itself is ended by a later sync.
        auto* sheet = new HomeCategorySheet(
            *wanted, actions(), [this](const std::string& query) { screen_.setQuery(query); },
            [this] { screen_.closeReview(); });
        const QScreen* screen = this->screen();
        // Without a known screen the height is worked out from no value rather than from a guess.
        sheet->setMaximumHeight(HomeCategorySheet::sheetHeight(
            screen ? std::optional(screen->availableGeometry().height()) : std::nullopt));
        categorySheet_ = sheet;
        // Closed by the window system (or its own close): the screen's category empties and the ticks fold in.
        sheet->update(presenter);
        // The pointer is set before presenting, so a sheet that closes at once still ends with it
        // empty.
        present(sheet, [this] {
            categorySheet_ = nullptr;
            screen_.categorySheetClosed();
        });
        return;
    }
    // The same kind is still wanted, so the open sheet is kept and only its content is renewed.
    categorySheet_->update(presenter);
}

void HomeJunkScanView::saveScanReport() {
    // The controller gets a way to ask, not a file, so the panel opens only if the controller
    // calls it. The same holds for the folder panel below.
    screen_.saveScanReport([this] {
        return services_.chooseReportFile ? services_.chooseReportFile() : HomeFilePanels::chooseReportFile(window());
    });
}

void HomeJunkScanView::addExtraFolders() {
    screen_.addExtraFolders([this] {
        return services_.chooseFolders ? services_.chooseFolders() : HomeFilePanels::chooseFolders(window());
    });
    // Redraws whatever the user chose, including when the panel was cancelled.
    refresh();
}

}  // namespace sorvel
