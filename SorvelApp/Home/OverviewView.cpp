/*
 * Shows the capacity header over the Home scan screen and runs the large-file search itself.
 * Observers on the session, the controllers and the storage store lead to a few update methods,
 * all on the main thread. Only the walk over the scanned tree happens in the background:
 * searchLargeFiles() copies what the walk needs, and the result comes back as a queued call. Each
 * new search stops the previous one, and late results are dropped.
 */
#include "SorvelApp/Home/OverviewView.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/HomeJunkScanController.h"
#include "SorvelApp/Home/OverviewCapacityBlock.h"
#include "SorvelApp/Session/DuplicatesController.h"
#include "SorvelApp/Session/ScanNavigation.h"
#include "SorvelApp/Session/ScanSession.h"
#include "SorvelApp/Shared/SorvelStorageStatusStore.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"

#include <QtCore/QMetaObject>
#include <QtCore/QThreadPool>
#include <QtGui/QGuiApplication>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QVBoxLayout>

#include <chrono>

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

    // Works on a copy, so the callback set below is not in services_.home, whose controller and
    // cleanup references are still read later.
    HomeJunkScanView::Services home = services_.home;
    home.onReviewChange = [this](bool reviewing) {
        reviewing_ = reviewing;
        updateHeaderVisibility();
    };
    home_ = new HomeJunkScanView(std::move(home));
    connect(this, &SectionScreen::activeChanged, home_, &SectionScreen::setActive);
    connect(this, &SectionScreen::windowWidthChanged, home_, &SectionScreen::setWindowWidth);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(home_, 1);

    // The lambdas below outlive the constructor. Capturing these references works because they
    // refer to the service objects and not to locals.
    ScanSession& session = services_.session;
    HomeJunkScanController& junk = services_.home.controller;
    CleanupCoordinator& cleanup = services_.home.cleanup;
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
    // The scanned folder decides both which volume is read and which folder name the summaries
    // carry.
    Observe::changes(this, session.lastScannedURL, [this] {
        refreshCapacity();
        updateSummaries();
    });
    Observe::changes(this, junk.result, [this] { updateHeaderVisibility(); });
    Observe::changes(this, services_.capacity.status, [this] { renderHeader(); });
    // The result depends on the tree and on how sizes are counted, so a change of either starts
    // the search again.
    Observe::changes(this, session.store, [this] { searchLargeFiles(); });
    Observe::changes(this, services_.navigation.sizeMode, [this] { searchLargeFiles(); });
    Observe::changes(this, services_.duplicates.duplicateAnalysisState, services_.duplicates.duplicates,
                     [this] { updateSummaries(); });
    connect(this, &SectionScreen::activeChanged, this, [this](bool active) {
        if (!active) return;
        refreshCapacity();
        searchLargeFiles();
    });
    // Space may have changed while another app was in front; an inactive overview waits for its
    // next activation instead.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isActive()) refreshCapacity();
    });
    renderHeader();
    updateHeaderVisibility();
    refreshCapacity();
    // Ends in updateSummaries() by either route: at once when there is no tree, otherwise when the
    // result arrives.
    searchLargeFiles();
}

// Tells a walk still running to give up early. It isn't waited for: the job holds its own copies
// and reaches this widget only through a QPointer.
OverviewView::~OverviewView() { search_.request_stop(); }

void OverviewView::resizeEvent(QResizeEvent* event) {
    SectionScreen::resizeEvent(event);
    home_->setReviewHeight(OverviewHeader::reviewHeight(event->size().height()));
    // Zero stands for a window width not known yet and becomes an empty optional.
    const double padding =
        OverviewHeader::horizontalPadding(windowWidth() > 0 ? std::optional(windowWidth()) : std::nullopt);
    header_->layout()->setContentsMargins(static_cast<int>(padding), 20, static_cast<int>(padding), 8);
}

void OverviewView::refreshCapacity() {
    // Falls back to the cleanup home folder until something has been scanned.
    const auto& scanned = services_.session.lastScannedURL.get();
    services_.capacity.refresh(scanned ? *scanned : services_.home.cleanup.home());
}

void OverviewView::renderHeader() {
    const OverviewHeader header(services_.capacity.status.get());
    subtitle_->setText(qs(header.subtitle()));
    capacity_->show(header);
}

void OverviewView::updateHeaderVisibility() {
    // Both conditions must clear before the header comes back: no review open and no scan result
    // present.
    header_->setVisible(!reviewing_ && !services_.home.controller.result.get().has_value());
}

void OverviewView::updateSummaries() {
    const std::string scope = OverviewHeader::scopeName(services_.session.lastScannedURL.get());
    // Rewrites the folder name on the stored summary, so it matches the one given to the
    // duplicates summary.
    if (largeFiles_) largeFiles_->scope = scope;
    home_->setToolSummaries(largeFiles_,
                            OverviewHeader::duplicatesSummary(services_.duplicates.duplicateAnalysisState.get(),
                                                              services_.duplicates.duplicates.get(), scope));
}

// Starts a fresh search over the session's current tree. The earlier summary stays on show until
// the new one arrives, unless there is no tree to search.
void OverviewView::searchLargeFiles() {
    // Holding the shared pointer keeps this tree alive for the walk even if the session replaces
    // it meanwhile.
    const std::shared_ptr<const NodeStore> store = services_.session.store.get();
    // A newer tree stops the older walk; whatever it still hands back is dropped below.
    search_.request_stop();
    // A stop request can't be taken back, so each search needs a new source. Tokens already handed
    // out stay tied to the old, stopped one.
    search_ = std::stop_source();
    searchedStore_ = store;
    // A root index at or past the count means there is no root node to start from, as in an empty
    // tree with a count of 0. The old summary is cleared, since no result will come to replace it.
    if (!store || store->root() >= store->count()) {
        largeFiles_.reset();
        updateSummaries();
        return;
    }
    // Scope, home and size mode are read here on the main thread and captured by value, so the job
    // doesn't touch the widget or the observed values from a worker.
    const std::string scope = OverviewHeader::scopeName(services_.session.lastScannedURL.get());
    const FileURL home = services_.home.cleanup.home();
    const SizeMode mode = services_.navigation.sizeMode.get();
    const std::stop_token stop = search_.get_token();
    // Becomes null when the widget is destroyed. The job only carries it along; it is tested in
    // the queued call, on the thread where widgets are destroyed.
    QPointer<OverviewView> self(this);
    auto job = [self, store, scope, home, mode, stop] {
        std::optional<HomeToolSummary> summary;
        // Nothing on a pool thread would catch an exception from the walk, so it has to end here.
        try {
            summary = OverviewHeader::largeFilesSummary(
                LargeFileFinder::find(*store, store->root(), mode, OverviewHeader::largeFileFilter,
                                      OverviewHeader::largeFileLimit, std::chrono::system_clock::now(), home, stop),
                scope);
        } catch (...) {
            summary.reset();  // a failed search shows no summary
        }
        if (stop.stop_requested()) return;
        // Posting to qApp moves the result to the main thread and doesn't need the view to exist
        // still.
        QMetaObject::invokeMethod(
            qApp,
            [self, store, summary, stop] {
                // A stop can arrive between posting and delivery, so it is checked again. `self`
                // comes first because the store is read through it. After a change of size mode
                // the tree is the same, so the store comparison would let the old result in and
                // only the stop token tells the two searches apart.
                if (!self || stop.stop_requested() || self->searchedStore_ != store) return;
                self->largeFiles_ = summary;
                self->updateSummaries();
            },
            Qt::QueuedConnection);
    };
    // The caller's own runner takes precedence, and then decides when and on which thread the walk
    // happens; the shared thread pool is used when none is given.
    if (services_.background) {
        services_.background(std::move(job));
    } else {
        QThreadPool::globalInstance()->start(std::move(job));
    }
}

}  // namespace sorvel
