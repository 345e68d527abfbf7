// The Home screen's sheets and its popover: the coverage sheet, the review of Mac-wide junk and the "Scan one
// kind" menu.
#include "SorvelApp/Home/HomeJunkScanView.h"
#include "SorvelApp/Home/Scan/HomeCoverageSheet.h"
#include "SorvelApp/Home/Scan/HomeScopePanel.h"
#include "SorvelApp/Home/Review/SystemJunkReviewSheet.h"
#include "SorvelApp/Home/Scan/HomeJunkScanController.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Controllers/SystemJunkController.h"

#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

// Ends a sheet the screen presented, in its sheet window or wherever the host showed it.
void dismissSheet(QWidget* sheet) {
    if (auto* window = qobject_cast<SheetWindow*>(sheet->window())) {
        Sheets::end(window, 0);
    } else {
        sheet->hide();
        sheet->deleteLater();
    }
}

}  // namespace

void HomeJunkScanView::present(QWidget* sheet, const std::function<void()>& closed) {
    if (services_.presentSheet) {
        services_.presentSheet(sheet, closed);
    } else {
        Sheets::present(window(), sheet, [closed](int) { closed(); });
    }
}

void HomeJunkScanView::showKindMenu() {
    auto* anchor =
        content_ ? content_->findChild<QWidget*>(QString::fromLatin1(HomeScopePanel::kindMenuButtonName)) : nullptr;
    if (!anchor || kindMenu_) return;
    state_.showingKindMenu = true;
    auto* popover = new Popover(this);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<HomeJunkScanView> self = this;
    layout->addWidget(HomeScopePanel::kindMenu([self](JunkCategory kind) {
        if (!self) return;
        if (self->kindMenu_) self->kindMenu_->close();
        self->scanOneKind(kind);
    }));
    kindMenu_ = popover;
    connect(popover, &QObject::destroyed, this, [self] {
        if (self) self->state_.showingKindMenu = false;
    });
    popover->adjustSize();
    // Above the button, its edge towards it.
    popover->move(anchor->mapToGlobal(QPoint(0, -popover->height() - 6)));
    popover->show();
}

void HomeJunkScanView::setShowingSystemJunk(bool showing) {
    state_.showingSystemJunk = showing;
    if (!showing) {
        if (QWidget* sheet = systemJunkSheet_) {
            systemJunkSheet_ = nullptr;
            dismissSheet(sheet);
        }
        return;
    }
    if (systemJunkSheet_ || !services_.systemJunk) return;
    const HomeFacts current = facts();
    const bool editable = current.macWide && current.macWide->status.kind == SorvelAdminHelper::Status::Kind::on &&
                          !HomePresenter(current).isWorking() && !current.needsRescan;
    auto* sheet = new SystemJunkReviewSheet(*services_.systemJunk, editable, [this] { setShowingSystemJunk(false); });
    systemJunkSheet_ = sheet;
    const auto closed = [this] {
        state_.showingSystemJunk = false;
        systemJunkSheet_ = nullptr;
    };
    present(sheet, closed);
}

void HomeJunkScanView::openCoverage() {
    services_.telemetry.trackFeatureAction(SorvelFeature::overview, TelemetryAction::viewCoverage);
    state_.showCoverage = true;
    if (coverageSheet_) return;
    const HomeFacts current = facts();
    auto* sheet = new HomeCoverageSheet(HomePresenter(current), actions(), [this] { closeCoverage(); });
    coverageSheet_ = sheet;
    const auto closed = [this] {
        state_.showCoverage = false;
        coverageSheet_ = nullptr;
    };
    present(sheet, closed);
}

void HomeJunkScanView::closeCoverage() {
    state_.showCoverage = false;
    if (!coverageSheet_) return;
    QWidget* sheet = coverageSheet_;
    coverageSheet_ = nullptr;
    dismissSheet(sheet);
}

}  // namespace sorvel
