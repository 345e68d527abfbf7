/*
 * Puts the capacity header above the Home scan screen and keeps both up to date by observing the
 * services. Capacity takes two steps: an event calls refreshCapacity(), and the header is redrawn
 * when the store publishes a new status. Large-file and duplicate results meet in
 * updateSummaries(), which passes them to the Home screen together. Whether the header shows
 * depends on the review state and the scan result.
 */
#include "SorvelApp/Home/Overview/OverviewView.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Home/Overview/OverviewCapacityBlock.h"
#include "SorvelApp/Home/Logic/Overview/OverviewLargeFileSearch.h"
#include "SorvelApp/Session/Logic/DuplicatesController.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Shared/SorvelStorageStatusStore.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

OverviewView::OverviewView(Services services, QWidget* parent) : SectionScreen(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("overview"));
    auto* title = new Text(QString::fromUtf8(OverviewHeader::title),
                           {.size = 27, .weight = FontWeight::semibold, .tracking = -0.7});
    Accessibility::setHeader(title);
    subtitle_ = new Text({}, {.size = 13, .color = SorvelPalette::inkMuted, .wraps = true});
    capacity_ = new OverviewCapacityBlock;
    capacity_->setFixedWidth(270);
    Box* titles = VStack(Qt::AlignLeft, 6, {title, fillWidth(subtitle_)});
    header_ = HStack(Qt::AlignVCenter, 34, {fillWidth(titles), Spacer{20}, capacity_});
    header_->setObjectName(QStringLiteral("overview-header"));

    // The screen takes its controller; the references the overview reads below stay.
    HomeJunkScanView::Services home = std::move(services_.home);
    // Takes the place of any callback the caller had put here. It is the one source of reviewing_.
    home.onReviewChange = [this](bool reviewing) {
        reviewing_ = reviewing;
        updateHeaderVisibility();
    };
    home_ = new HomeJunkScanView(std::move(home));
    // The Home screen is a section nested in this one, so it learns of activation and window width
    // only if they are passed on.
    connect(this, &SectionScreen::activeChanged, home_, &SectionScreen::setActive);
    connect(this, &SectionScreen::windowWidthChanged, home_, &SectionScreen::setWindowWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(home_, 1);

    // These references name the service objects themselves, not locals, so the observers below can
    // go on using them after the constructor returns.
    ScanSession& session = services_.session;
    HomeJunkScanController& junk = services_.home.controller;
    CleanupEngine& cleanup = services_.home.cleanup;
    // Every end of work may have changed the volume: a false value counts each time it is published.
    Observe::changes(this, session.isScanning, [this, &session] {
        if (!session.isScanning.get()) refreshCapacity();
    });
    Observe::changes(this, junk.scanning, [this, &junk] {
        if (!junk.scanning.get()) refreshCapacity();
    });
    Observe::changes(this, cleanup.busy, [this, &cleanup] {
        if (!cleanup.busy.get()) refreshCapacity();
    });
    // A new scanned folder may lie on another volume and also changes the folder name in the
    // summaries, so both are renewed.
    Observe::changes(this, session.lastScannedURL, [this] {
        refreshCapacity();
        updateSummaries();
    });
    Observe::changes(this, junk.result, [this] { updateHeaderVisibility(); });
    Observe::changes(this, services_.capacity.status, [this] { renderHeader(); });
    Observe::changes(this, services_.largeFiles->summary, [this] {
        largeFiles_ = services_.largeFiles->summary.get();
        updateSummaries();
    });
    Observe::changes(this, services_.duplicates.duplicateAnalysisState, services_.duplicates.duplicates,
                     [this] { updateSummaries(); });
    // Becoming active reads the volume again and asks for a large-file search; becoming inactive
    // does nothing here.
    connect(this, &SectionScreen::activeChanged, this, [this](bool active) {
        if (!active) return;
        refreshCapacity();
        services_.largeFiles->search();
    });
    // Other programs may have used or freed space while the app was in the background. A hidden
    // overview skips this, since its next activation refreshes anyway.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isActive()) refreshCapacity();
    });
    // Draws the status already held before asking for a new one, so the header has content in the
    // meantime.
    renderHeader();
    updateHeaderVisibility();
    refreshCapacity();
    // Has to come before updateSummaries(), which passes on this copy and not the search's own
    // value.
    largeFiles_ = services_.largeFiles->summary.get();
    updateSummaries();
}

// Defined here because destroying the unique_ptr in Services needs the complete
// OverviewLargeFileSearch type, which the header only declares.
OverviewView::~OverviewView() = default;

void OverviewView::resizeEvent(QResizeEvent* event) {
    SectionScreen::resizeEvent(event);
    home_->setReviewHeight(OverviewHeader::reviewHeight(event->size().height()));
    // A width of zero means the window's width isn't known yet, and is passed on as no value so
    // that OverviewHeader picks the padding for that case.
    const double padding =
        OverviewHeader::horizontalPadding(windowWidth() > 0 ? std::optional(windowWidth()) : std::nullopt);
    header_->layout()->setContentsMargins(static_cast<int>(padding), 20, static_cast<int>(padding), 8);
}

void OverviewView::refreshCapacity() {
    // Follows the volume of the last scanned folder; before any scan it is the cleanup engine's
    // home folder.
    const auto& scanned = services_.session.lastScannedURL.get();
    services_.capacity.refresh(scanned ? *scanned : services_.home.cleanup.home());
}

void OverviewView::renderHeader() {
    const OverviewHeader header(services_.capacity.status.get());
    subtitle_->setText(qs(header.subtitle()));
    capacity_->show(header);
}

void OverviewView::updateHeaderVisibility() {
    // A finished result hides the header even outside a review. It returns only when the review
    // has ended and the result is gone.
    header_->setVisible(!reviewing_ && !services_.home.controller.result.get().has_value());
}

void OverviewView::updateSummaries() {
    const std::string scope = OverviewHeader::scopeName(services_.session.lastScannedURL.get());
    // The folder name is written in anew each time, so both summaries name the same folder even if
    // the large-file one was made earlier.
    if (largeFiles_) largeFiles_->scope = scope;
    home_->setToolSummaries(largeFiles_,
                            OverviewHeader::duplicatesSummary(services_.duplicates.duplicateAnalysisState.get(),
                                                              services_.duplicates.duplicates.get(), scope));
}

}  // namespace sorvel
