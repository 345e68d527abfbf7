/*
 * Opens and closes the sheets, popover and panels over the Home screen. New sheets pass through
 * present, which ties their closed callback to the screen's lifetime and picks the host's hook or
 * a sheet window. The QPointers tell whether something is already open and turn null by themselves
 * when the widget is deleted, while the screen controller is told separately what is showing. The
 * category sheet works the other way round: the controller's state names the category wanted, and
 * syncCategorySheet brings the sheet into line with it.
 */
#include "SorvelApp/Home/HomeSheets.h"
#include "SorvelApp/Home/Common/HomeFilePanels.h"
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"
#include "SorvelApp/Home/Review/HomeCategorySheet.h"
#include "SorvelApp/Home/Review/HomeStorageResultsView.h"
#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/Shared/SystemURLOpener.h"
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
#include <QtGui/QScreen>
#include <QtWidgets/QVBoxLayout>

#include <utility>

namespace sorvel {

namespace {

// Ends a sheet the screen presented, in its sheet window or wherever the host showed it.
void dismissSheet(QWidget* sheet) {
    // A host that shows sheets its own way has no SheetWindow around them, so the cast gives null
    // and the sheet is hidden and deleted directly.
    if (auto* window = qobject_cast<SheetWindow*>(sheet->window())) {
        Sheets::end(window, 0);
    } else {
        sheet->hide();
        // The sheet's own button may be what led here, so deletion waits for the event loop and
        // the running handler can still return through it.
        sheet->deleteLater();
    }
}

}  // namespace

HomeSheets::HomeSheets(Host host) : host_(std::move(host)) {}

void HomeSheets::present(QWidget* sheet, std::function<void()> closed) {
    // Guarded before the branch, so both ways of presenting get the callback that does nothing
    // once the screen is gone.
    closed = host_.lifetime.guard(std::move(closed));
    if (host_.presentSheet) {
        host_.presentSheet(sheet, closed);
    } else {
        Sheets::present(host_.view.window(), sheet, [closed](int) { closed(); });
    }
}

QWidget* HomeSheets::categorySheet() const { return categorySheet_.data(); }

void HomeSheets::showKindMenu() {
    auto* anchor = host_.content()
                       ? host_.content()->findChild<QWidget*>(QString::fromLatin1(HomeScopePanel::kindMenuButtonName))
                       : nullptr;
    // Without the button there is nothing to place the popover against, so this leaves before the
    // controller is told that the menu shows.
    if (!anchor || kindMenu_) return;
    host_.screen.setShowing(HomeSheet::kindMenu, true);
    auto* popover = new Popover(&host_.view);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(HomeScopePanel::kindMenu(host_.lifetime.guard([this](JunkCategory kind) {
        // The menu closes before the scan starts. The pointer is checked because the popover may
        // already be gone.
        if (kindMenu_) kindMenu_->close();
        host_.screen.scanOneKind(kind);
    })));
    kindMenu_ = popover;
    // The showing flag falls when the popover is destroyed, whichever way it was closed. The view
    // is the connection's context, so the connection ends with it.
    QObject::connect(popover, &QObject::destroyed, &host_.view, [closed = host_.lifetime.guard([this] {
                         host_.screen.setShowing(HomeSheet::kindMenu, false);
                     })]() mutable { closed(); });
    // The height is needed for the position below: a popover 200 tall starts 206 above the
    // button's top, which leaves a gap of 6.
    popover->adjustSize();
    // Above the button, its edge towards it.
    popover->move(anchor->mapToGlobal(QPoint(0, -popover->height() - 6)));
    popover->show();
}

void HomeSheets::setShowingSystemJunk(bool showing) {
    host_.screen.setShowing(HomeSheet::systemJunk, showing);
    if (!showing) {
        if (QWidget* sheet = systemJunkSheet_) {
            // The pointer is cleared before the sheet is dismissed, so code that runs during the
            // dismissal already finds no sheet open.
            systemJunkSheet_ = nullptr;
            dismissSheet(sheet);
        }
        return;
    }
    if (systemJunkSheet_ || !host_.systemJunk) return;
    const HomeFacts current = host_.screen.facts();
    // Editing needs the admin helper to be on, no work in progress and a result that is still
    // current. This is decided once, as the sheet opens, and an open sheet is not told of later
    // changes here.
    const bool editable = current.macWide && current.macWide->status.kind == SorvelAdminHelper::Status::Kind::on &&
                          !HomePresenter(current).isWorking() && !current.needsRescan;
    auto* sheet = new SystemJunkReviewSheet(*host_.systemJunk, editable, [this] { setShowingSystemJunk(false); });
    systemJunkSheet_ = sheet;
    // Covers a sheet that goes without setShowingSystemJunk(false), such as one closed by its
    // window; after that call it only repeats what is already done.
    const auto closed = [this] {
        systemJunkSheet_ = nullptr;
        host_.screen.setShowing(HomeSheet::systemJunk, false);
    };
    present(sheet, closed);
}

void HomeSheets::openCoverage() {
    host_.telemetry.trackFeatureAction(SorvelFeature::overview, TelemetryAction::viewCoverage);
    host_.screen.setShowing(HomeSheet::coverage, true);
    // The request has been counted and the flag set by now, so asking again while the sheet is
    // open is still tracked but builds no second sheet.
    if (coverageSheet_) return;
    const HomeFacts current = host_.screen.facts();
    auto* sheet = new HomeCoverageSheet(HomePresenter(current), host_.actions(), [this] { closeCoverage(); });
    coverageSheet_ = sheet;
    const auto closed = [this] {
        coverageSheet_ = nullptr;
        host_.screen.setShowing(HomeSheet::coverage, false);
    };
    present(sheet, closed);
}

void HomeSheets::closeCoverage() {
    // The flag falls even when no sheet is open, which keeps the controller right if the sheet
    // went first.
    host_.screen.setShowing(HomeSheet::coverage, false);
    if (!coverageSheet_) return;
    QWidget* sheet = coverageSheet_;
    coverageSheet_ = nullptr;
    dismissSheet(sheet);
}

void HomeSheets::openStorageSettings() {
    host_.telemetry.trackFeatureAction(SorvelFeature::overview, TelemetryAction::storageSettings);
    // Linux has no Storage settings: the file manager on the home folder is the nearest place to look at space.
    open(QUrl::fromLocalFile(QString::fromStdString(host_.controller.home().path)).toString().toStdString(),
         QStringLiteral("Storage settings didn't open. No program on this computer opens folders."));
}

void HomeSheets::open(const std::string& address, const QString& failure) {
    // The host's hook gives no answer, so `failure` goes unused on this path.
    if (host_.openAddress) {
        host_.openAddress(address);
        return;
    }
    const QUrl url(QString::fromStdString(address));
    // An address that does not parse is reported at once and never handed to the desktop.
    if (!url.isValid()) return DesktopOpening::sayNotOpened(&host_.view, failure);
    openOnDesktop(url, &host_.view, [view = &host_.view, failure](bool opened) {
        if (!opened) DesktopOpening::sayNotOpened(view, failure);
    });
}

void HomeSheets::reveal(const FileURL& url, QWidget* from) {
    if (host_.reveal) {
        host_.reveal(url);
    } else {
        revealInFileManager(url, from != nullptr ? from : &host_.view);
    }
}

void HomeSheets::openStorage() {
    host_.screen.setShowing(HomeSheet::appStorage, true);
    if (storageSheet_) return;
    const auto& result = host_.controller.result.get();
    // The candidates are copied into the list, so a later scan does not change an open sheet.
    // Without a result the sheet opens with an empty list.
    HomeStorageResults list{.candidates = result ? result->candidates : std::vector<JunkCandidate>{}, .changes = {}};
    HomeStorageResultsView::Actions actions{.reveal = [this](const FileURL& url, QWidget* from) { reveal(url, from); },
                                            .done =
                                                [this] {
                                                    host_.screen.setShowing(HomeSheet::appStorage, false);
                                                    if (!storageSheet_) return;
                                                    // The exchange empties the member first and
                                                    // dismisses the old sheet after, the same order as
                                                    // in closeCoverage.
                                                    dismissSheet(std::exchange(storageSheet_, nullptr));
                                                }};
    if (host_.openAddress) {
        // The hook returns nothing, so the sheet is told at once that the address opened. The hook
        // is captured by copy and does not reach back into this object.
        actions.open = [open = host_.openAddress](const std::string& address, QObject*,
                                                  std::function<void(bool)> answered) {
            open(address);
            answered(true);
        };
    }
    auto* sheet = new HomeStorageResultsView(std::move(list), std::move(actions));
    storageSheet_ = sheet;
    present(sheet, [this] {
        storageSheet_ = nullptr;
        host_.screen.setShowing(HomeSheet::appStorage, false);
    });
}

void HomeSheets::syncCategorySheet(const HomePresenter& presenter) {
    const auto& wanted = host_.screen.state.get().category;
    // A sheet for another kind is closed and its selection committed before the new one is built
    // further down, so one call can replace the sheet. With no category wanted, it stops after
    // closing.
    if (categorySheet_ && (!wanted || categorySheet_->kind() != *wanted)) {
        dismissSheet(std::exchange(categorySheet_, nullptr));
        host_.screen.commitCategorySelection();
    }
    if (!wanted) return;
    if (!categorySheet_) {
        auto* sheet = new HomeCategorySheet(
            *wanted, host_.actions(), [this](const std::string& query) { host_.screen.setQuery(query); },
            [this] { host_.screen.closeReview(); });
        const QScreen* screen = host_.view.screen();
        // The height limit comes from the screen the view is on; when there is none, the sheet's
        // own rule gets no height to work from.
        sheet->setMaximumHeight(HomeCategorySheet::sheetHeight(
            screen ? std::optional(screen->availableGeometry().height()) : std::nullopt));
        // The sheet is filled from the presenter before it is presented, so it does not appear
        // empty first.
        categorySheet_ = sheet;
        // Closed by the window system (or its own close): the screen's category empties and the ticks fold in.
        sheet->update(presenter);
        present(sheet, [this] {
            categorySheet_ = nullptr;
            host_.screen.categorySheetClosed();
        });
        return;
    }
    categorySheet_->update(presenter);
}

void HomeSheets::saveScanReport() {
    // The chooser is passed as a function, which leaves it to the controller whether and when the
    // panel opens. The host's hook takes the place of the platform's panel when set.
    host_.screen.saveScanReport([this] {
        return host_.chooseReportFile ? host_.chooseReportFile()
                                      : HomeFilePanels::chooseReportFile(host_.view.window());
    });
}

void HomeSheets::addExtraFolders() {
    host_.screen.addExtraFolders([this] {
        return host_.chooseFolders ? host_.chooseFolders() : HomeFilePanels::chooseFolders(host_.view.window());
    });
    // Redraws once the controller's call returns, whatever was chosen, even if no folder was.
    host_.refresh();
}

}  // namespace sorvel
