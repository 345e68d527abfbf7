#include "SorvelApp/Home/HomeJunkScanView.h"

#include "SorvelApp/Home/Logic/Common/HomeCardsText.h"
#include "SorvelApp/DesignSystem/SorvelCard.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Review/HomeCategorySheet.h"
#include "SorvelApp/Home/Review/CleanupReviewView.h"
#include "SorvelApp/Home/Finished/HomeCleanupFinishedView.h"
#include "SorvelApp/Home/Scan/HomeCategoryCardView.h"
#include "SorvelApp/Home/Scan/HomeCoveragePanel.h"
#include "SorvelApp/Home/Scan/HomeScopePanel.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeCleanupRun.h"
#include "SorvelApp/Home/Scan/HomeHeroCard.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Home/Logic/QuitAndClean/HomeQuitController.h"
#include "SorvelApp/Home/Scan/HomeKindsCard.h"
#include "SorvelApp/Home/Scan/HomeOptionsGrid.h"
#include "SorvelApp/Home/Scan/HomePartialFindings.h"
#include "SorvelApp/Home/Scan/HomeResultsPage.h"
#include "SorvelApp/Home/Scan/HomeScanPlaces.h"
#include "SorvelApp/Home/Common/HomeFilePanels.h"
#include "SorvelApp/Home/Scan/HomeScanningCard.h"
#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/Shared/RevealInFileManager.h"
#include "SorvelApp/Home/QuitAndClean/QuitCleanSheet.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "SorvelApp/Controllers/AppLeftoversController.h"
#include "SorvelApp/Controllers/SystemJunkController.h"
#include "platform/SharedFormatters.h"

#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

namespace sorvel {

namespace {

// The row shown while apps are asked to quit before a cleanup.
QWidget* quitWaitRow(const HomePresenter& presenter, const HomeActions& actions) {
    auto* spinner = new SorvelSpinner(14, SorvelPalette::violet);
    Accessibility::setHidden(spinner);
    return HStack(
        Qt::AlignVCenter, 10,
        {spinner, HomeControls::text(presenter.quitWaitText(), 12, true, false), Spacer{8},
         HomeControls::button(HomeButton{"Cancel cleanup", HomeCommand::cancelScan, false, true, true}, actions)});
}

// Takes a kept view off the page; it may be inside the click that got here, so it leaves once that has returned.
template <class View>
void forget(QPointer<View>& view, QWidget* retired) {
    view->hide();
    view->setParent(retired);
    view->deleteLater();
    view = nullptr;
}

}  // namespace

HomeJunkScanView::HomeJunkScanView(Services services, QWidget* parent)
    : SectionScreen(parent),
      services_(std::move(services)),
      screen_(*services_.screen),
      sheets_(HomeSheets::Host{
          .view = *this,
          .screen = screen_,
          .controller = services_.controller,
          .telemetry = services_.telemetry,
          .systemJunk = services_.systemJunk,
          .lifetime = lifetime_,
          .content = [this] { return content_; },
          .actions = [this] { return actions(); },
          .refresh = [this] { refresh(); },
          .presentSheet = services_.presentSheet,
          .openAddress = services_.openAddress,
          .reveal = services_.reveal,
          .chooseReportFile = services_.chooseReportFile,
          .chooseFolders = services_.chooseFolders,
      }) {
    setObjectName(QStringLiteral("home"));
    screen_.setEnvironment([this](HomeFacts& facts) { addEnvironment(facts); });
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(30, 24, 30, 30);
    column->setSpacing(0);
    auto* content = VStack(Qt::AlignLeft, 18, {});
    content->setObjectName(QStringLiteral("home-content"));
    retired_ = new QWidget(this);
    retired_->hide();
    for (HomeSlot** slot : {&quitWaitSlot_, &quitMessageSlot_, &mainSlot_, &placesSlot_, &partialSlot_, &kindsSlot_,
                            &optionsSlot_, &noteSlot_}) {
        *slot = new HomeSlot(retired_);
        content->add(fillWidth(*slot));
    }
    content_ = content;
    column->addWidget(content);
    column->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new ScrollView(page);
    layout->addWidget(scroll_);

    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, [this] { refresh(); });
    connect(this, &SectionScreen::activeChanged, this, [this] { refresh(); });
    connect(this, &SectionScreen::windowWidthChanged, this, [this] { refresh(); });

    // Drawn at once, not coalesced: the buttons a click brings ("Cancel scan") are there before the next input event.
    // A new result's selection is drawn with the result, once the scan has told all of its end: drawn at once, the
    // page would be built for a scan still running and built again a turn later.
    Observe::changes(this, screen_.state, [this] {
        if (performing_) {
            changedWhilePerforming_ = true;
        } else if (screen_.followingResult()) {
            refreshSoon();
        } else if (!drawing_) {
            refresh();
        }
    });
    HomeJunkScanController& controller = services_.controller;
    refreshes_ = Observe::coalesced(
        this, services_.run.state, controller.result, controller.preview, controller.scanning,
        controller.cancellationRequested, controller.progress, controller.stageProgress, controller.message,
        services_.quit.needsRescan, controller.terminal, controller.recheckingID, controller.checkingLeftovers,
        services_.quit.preparingCleanup, services_.quit.quitMessage, services_.quit.waitingForApps, controller.scanMode,
        controller.additionalRoots, controller.configuredLocations, services_.cleanup.busy, services_.cleanup.progress,
        services_.cleanup.history, [this] { refresh(); });
    if (auto* leftovers = services_.leftovers) {
        Observe::changes(this, leftovers->items, leftovers->sizes, leftovers->partial, leftovers->loading,
                         leftovers->measuring, leftovers->checked, leftovers->selected, leftovers->failureReasons,
                         [this] { refreshSoon(); });
    }
    if (auto* junk = services_.systemJunk) {
        Observe::changes(this, junk->items, junk->sizes, junk->partial, junk->busy, junk->checked, junk->selected,
                         [this] { refreshSoon(); });
    }
    Observe::changes(this, screen_.reviewing, [this] {
        if (services_.onReviewChange) services_.onReviewChange(screen_.reviewing.get());
    });
    if (auto* helper = services_.adminHelper) Observe::changes(this, helper->status, [this] { refreshSoon(); });
    // The mascot moves only while the application is active: the hero follows that state too.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { refreshSoon(); });
    if (auto* access = services_.fullDiskAccess) Observe::changes(this, access->status, [this] { refreshSoon(); });
    commandObservation_ =
        services_.notifications.observe<Notifications::HomeScan>([this](const Notifications::HomeScan& note) {
            if (note.command == HomeScanCommand::cancel) {
                screen_.cancel();
            } else {
                screen_.startScan();
            }
        });
    refresh();
}

HomeJunkScanView::~HomeJunkScanView() {
    lifetime_.end();
    discardPopovers(this);
    if (quitSheet_ && !quitSheet_->parent()) delete quitSheet_.data();
}

void HomeJunkScanView::addEnvironment(HomeFacts& facts) const {
    if (services_.fullDiskAccess) facts.fullDiskAccess = services_.fullDiskAccess->status.get();
    facts.isActive = isActive();
    facts.reduceMotion = environment().sorvelReduceMotion;
    facts.sceneActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
}

HomeActions HomeJunkScanView::actions() {
    return HomeActions{
        .perform = [this](const HomeButton& button) { perform(button); },
        .select = [this](const std::set<std::string>& paths, bool on) { screen_.select(paths, on); },
        .tick = [this](const std::string& path, bool on) { screen_.tick(path, on); },
        .selectIn = [this](HomeSelectionTarget target, const std::set<std::string>& paths,
                           bool on) { screen_.selectIn(target, paths, on); },
        .selectGroup = [this](HomeCardGroup group,
                              bool on) { screen_.select(HomeCardsText(HomePresenter(facts())).readyPaths(group), on); },
    };
}

std::pair<bool, int> HomeJunkScanView::layoutForWidth() const {
    const double width = std::max(320.0, static_cast<double>(this->width()) - 60);
    return {width >= HomeHeroCard::wideWidth, HomeResultsPage::columnCount(width, environment().sorvelTextScale)};
}

void HomeJunkScanView::environmentChanged() {
    SectionScreen::environmentChanged();
    // Cards need more room at a larger text size.
    if (layoutForWidth() != laidOutFor_) refresh();
}

void HomeJunkScanView::resizeEvent(QResizeEvent* event) {
    SectionScreen::resizeEvent(event);
    // The content is laid out for a width: rebuilt when the mascot or a card column comes or goes.
    if (layoutForWidth() != laidOutFor_) refresh();
}

void HomeJunkScanView::refreshSoon() { refreshes_.request(); }

void HomeJunkScanView::refresh() {
    refreshes_.drop();
    const bool nested = std::exchange(drawing_, true);
    const auto drawn = qScopeGuard([this, nested] { drawing_ = nested; });

    const HomeFacts current = facts();
    const HomePresenter presenter(current);
    const HomeActions act = actions();
    const double now = services_.controller.clock().uptime();
    laidOutFor_ = layoutForWidth();
    const double width = std::max(320.0, static_cast<double>(this->width()) - 60);

    if (presenter.showsQuitWaitRow()) {
        quitWaitSlot_->show(presenter.quitWaitText(), [&] { return fillWidth(quitWaitRow(presenter, act)); });
    } else {
        quitWaitSlot_->clear();
    }
    if (presenter.showsQuitMessage()) {
        quitMessageSlot_->show(*current.quitMessage,
                               [&] { return new SorvelNotice(qs(*current.quitMessage), "info.circle"); });
    } else {
        quitMessageSlot_->clear();
    }
    const HomeCleanupRunState& run = current.run;
    const HomeMainArea area = presenter.mainArea();
    // The quit-and-clean sheet lives as long as its plan: it keeps the user's choices across redraws.
    if (quitSheet_ && (area != HomeMainArea::quitSheet || !run.quitPrompt || quitSheetPlan_ != run.quitPrompt->id)) {
        forget(quitSheet_, retired_);
        if (quitCard_) forget(quitCard_, retired_);
        quitSheetPlan_.reset();
    }
    // Set when a results page comes in place of another part, and when a row of its cards came in this turn.
    bool arriving = false;
    bool cardsCame = false;
    std::optional<int> cardsAt;
    switch (area) {
    case HomeMainArea::finished: mainSlot_->keep(fillWidth(finishedContent(current))); break;
    case HomeMainArea::quitSheet: {
        if (!quitSheet_) {
            quitSheet_ = new QuitCleanSheet(QuitCleanSheet::Inputs{
                .prompt = run.quitPrompt,
                .phase = run.quitPhase,
                .controller = services_.controller,
                .quit = services_.quit,
                .cleanup = services_.cleanup,
                .onCancel = [this] { screen_.cancelQuitAndClean(); },
                .onStopCleaning = [this] { screen_.stopCleaning(); },
                // The run starts as soon as its plan is made, so the choose page is never shown here.
                .onStart = [](const std::set<std::int32_t>&) {},
                .activate = [this](const HomeQuitApp& app) { return screen_.activate(app); },
            });
            quitSheetPlan_ = run.quitPrompt->id;
            quitCard_ = new SorvelCard(quitSheet_);
        }
        mainSlot_->keep(fillWidth(quitCard_));
        quitSheet_->setPhase(run.quitPhase);
        break;
    }
    case HomeMainArea::hero: {
        const bool wide = width >= HomeHeroCard::wideWidth;
        HomeHeroCard* hero = nullptr;
        mainSlot_->show(HomeHeroCard::keyOf(presenter, wide, now), [&] {
            hero = new HomeHeroCard(presenter, act, wide, now);
            hero->padding(23)->background(SorvelPalette::card, Shape::rounded(22));
            hero->setMinimumHeight(300);
            return fillWidth(hero);
        });
        // A hero kept from before follows whether the screen is in view without being built again.
        if (QWidget* part = mainSlot_->part(); hero == nullptr && part) {
            hero = qobject_cast<HomeHeroCard*>(part);
            if (hero == nullptr) hero = part->findChild<HomeHeroCard*>();
            if (hero) hero->setMotion(presenter);
        }
        break;
    }
    case HomeMainArea::reviewList: mainSlot_->keep(fillWidth(reviewListContent(current))); break;
    case HomeMainArea::results: {
        // Kept while another part shows, so that coming back to the same result builds nothing; a page of another
        // result or selection replaces it, and the old one goes in a later turn.
        HomeResultsPage::Key key = HomeResultsPage::keyOf(presenter, width, environment().sorvelTextScale);
        QPointer<HomeResultsPage> old;
        if (!resultsPage_ || key != resultsKey_) {
            // A page that takes the place of another part is drawn over a few turns of the event loop, so that a
            // large result shows without stalling the window: the page first, then its mascot and its cards a row
            // a turn, then the parts below it. A page that replaces the one shown comes whole, or what stays would
            // flicker.
            arriving = !resultsPage_ || mainSlot_->part() != resultsPage_.data();
            // A page drawn again in place (a tick in a card adds a note above the cards) keeps its cards where they
            // stood, so the control just clicked stays under the pointer.
            if (!arriving) cardsAt = cardsTop();
            old = std::exchange(
                resultsPage_, new HomeResultsPage(
                                  key, act, arriving ? HomeResultsPage::Mascot::nextTurn : HomeResultsPage::Mascot::now,
                                  arriving ? HomeResultsPage::Cards::later : HomeResultsPage::Cards::now));
            resultsKey_ = std::move(key);
        } else if (resultsPage_->waitsForCards()) {
            resultsPage_->addCards();
            cardsCame = true;
        }
        mainSlot_->keep(fillWidth(resultsPage_));
        HomeSlot::retire(old, retired_);
        break;
    }
    case HomeMainArea::searching:
        // Kept while the scan runs, and from one scan to the next: it moves with every report instead of being
        // built again.
        if (scanningCard_) {
            scanningCard_->update(presenter, now, width);
        } else {
            scanningCard_ = new HomeScanningCard(presenter, act, now, width);
        }
        mainSlot_->keep(fillWidth(scanningCard_));
        break;
    }
    if (presenter.showsScanPlaces()) {
        placesSlot_->show(std::pair(current.scanning, HomeScanPlaces::columnCount(width)),
                          [&] { return fillWidth(new HomeScanPlaces(current.scanning, act, width)); });
    } else {
        placesSlot_->clear();
    }
    if (presenter.showsPartialFindings()) {
        partialSlot_->show(HomePartialFindings::keyOf(presenter),
                           [&] { return fillWidth(new HomePartialFindings(presenter)); });
    } else {
        partialSlot_->clear();
    }
    Arrival step = arriving ? Arrival::page : std::exchange(arrival_, Arrival::done);
    // Cards come while their page shows; a page that left with cards still to build ends its arrival, and takes it
    // up again when it shows.
    if (cardsCame) {
        step = Arrival::cards;
    } else if (step == Arrival::cards) {
        step = Arrival::done;
    }
    if (step == Arrival::page || step == Arrival::cards) {
        // The page, or a row of its cards, came in this turn: the next row, or the kinds card, waits for the next.
        kindsSlot_->clear();
        optionsSlot_->clear();
        arrival_ = step == Arrival::page || resultsPage_->waitsForCards() ? Arrival::cards : Arrival::kinds;
        refreshSoon();
    } else {
        if (presenter.showsKindsCard()) {
            kindsSlot_->show(HomeKindsCard::keyOf(presenter),
                             [&] { return fillWidth(new HomeKindsCard(presenter, act)); });
        } else {
            kindsSlot_->clear();
        }
        if (step == Arrival::kinds) {
            // The kinds card came in this turn: the panels below it come in the next.
            optionsSlot_->clear();
            refreshSoon();
        } else if (presenter.showsGrid()) {
            optionsSlot_->show(HomeOptionsGrid::keyOf(presenter, width), [&]() -> QWidget* {
                QWidget* panels = HomeOptionsGrid::make(presenter, act, width);
                return panels ? fillWidth(panels) : nullptr;
            });
        } else {
            optionsSlot_->clear();
        }
    }
    if (const auto note = presenter.unfinishedNote()) {
        noteSlot_->show(*note, [&] { return HomeControls::text(*note, 12, true); });
    } else {
        noteSlot_->clear();
    }

    // Gone views may be inside the click that got here: they leave once it has returned.
    // A review list left for the same result waits hidden, so that opening it again builds nothing; another
    // result's goes.
    if (area != HomeMainArea::reviewList && review_ && reviewRevision_ != screen_.resultRevision())
        forget(review_, retired_);
    reviewShown_ = area == HomeMainArea::reviewList;
    if (area != HomeMainArea::finished && finished_) forget(finished_, retired_);
    screen_.setMainArea(area);

    sheets_.syncCategorySheet(presenter);
    if (current.scanning && !clock_->isActive()) clock_->start();
    if (!current.scanning && clock_->isActive()) clock_->stop();
    if (cardsAt) keepCardsAt(*cardsAt);
}

std::optional<int> HomeJunkScanView::cardsTop() const {
    if (!resultsPage_ || resultsPage_->cards().empty() || !resultsPage_->isVisible()) return std::nullopt;
    return resultsPage_->cards().front()->mapTo(scroll_->viewport(), QPoint()).y();
}

void HomeJunkScanView::keepCardsAt(int top) {
    // The scroll view learns the new page's height before it is asked to scroll.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (const auto now = cardsTop(); now && *now != top) {
        QScrollBar* bar = scroll_->verticalScrollBar();
        int target = bar->value() + *now - top;
        // A heading shown whole is not slid half under the toolbar: only the space above it scrolls away, and the
        // cards move by the rest.
        const int heading = resultsPage_->mapTo(scroll_->widget(), QPoint()).y();
        if (bar->value() <= heading) target = std::min(target, heading);
        bar->setValue(target);
    }
}

void HomeJunkScanView::perform(const HomeButton& button) {
    bool handled = false;
    {
        const bool nested = std::exchange(performing_, true);
        const auto done = qScopeGuard([this, nested] { performing_ = nested; });
        handled = screen_.perform(button);
    }
    if (!performing_ && std::exchange(changedWhilePerforming_, false)) refresh();
    if (handled) return;
    switch (button.command) {
    case HomeCommand::allowAccess:
        services_.telemetry.trackFeatureAction(SorvelFeature::overview, TelemetryAction::accessSettings);
        [[fallthrough]];
    case HomeCommand::openFullDiskAccess:
        if (services_.openFullDiskAccess) {
            services_.openFullDiskAccess();
        } else if (services_.fullDiskAccess) {
            openAccessSettings(*services_.fullDiskAccess, this);
        }
        break;
    case HomeCommand::showAppStorage: sheets_.openStorage(); break;
    case HomeCommand::navigate: services_.notifications.post(Notifications::Navigate{button.section}); break;
    case HomeCommand::openCoverage: sheets_.openCoverage(); break;
    case HomeCommand::openStorageSettings: sheets_.openStorageSettings(); break;
    case HomeCommand::openAddress: sheets_.open(button.address, DesktopOpening::pageText()); break;
    case HomeCommand::reveal: sheets_.reveal(FileURL(button.path)); break;
    case HomeCommand::saveScanReport: sheets_.saveScanReport(); break;
    case HomeCommand::addExtraFolders: sheets_.addExtraFolders(); break;
    case HomeCommand::reviewLeftovers:
        screen_.revealLeftovers();
        services_.notifications.post(Notifications::Navigate{"applications"});
        break;
    case HomeCommand::reviewSystemJunk: sheets_.setShowingSystemJunk(true); break;
    case HomeCommand::showKindMenu: sheets_.showKindMenu(); break;
    default: break;  // the screen controller's
    }
}

QWidget* HomeJunkScanView::reviewListContent(const HomeFacts& current) {
    const HomePresenter presenter(current);
    // A tick changes the selection only: the list keeps the locations it has until another result comes.
    const bool sameLocations = review_ && reviewRevision_ == screen_.resultRevision();
    CleanupReviewInputs inputs{
        // One copy of a result's locations, and their orders, for every opening of its list.
        .shared = sameLocations ? nullptr : screen_.reviewLocations(),
        .selected = {},
        .busy = presenter.isWorking(),
        .needsRescan = current.needsRescan,
        .checkedCategories = current.result ? current.result->scannedCategories : std::set<JunkCategory>{},
        .actionLabel =
            HomePresenter::actionTitle(presenter.quitBytes(), static_cast<std::int64_t>(presenter.quitApps().size())),
        .rechecking = current.recheckingID.has_value(),
    };
    // The screen's own selection is read in place; one the facts hold themselves is copied.
    if (const auto& selected = current.screen->selectedCleanup; &selected == &screen_.state->selectedCleanup) {
        inputs.selectedInPlace = &selected;
    } else {
        inputs.selected = selected;
    }
    if (const auto& prompt = current.screen->availableQuitPrompt) {
        for (const auto& item : prompt->quitItems) inputs.eligibleQuitIDs.insert(item.id());
        for (const auto& item : prompt->closedItems) inputs.eligibleQuitIDs.insert(item.id());
    }
    if (!review_) {
        review_ = new CleanupReviewView(CleanupReviewView::Callbacks{
            .select = [this](const std::set<std::string>& selected) { screen_.setSelection(selected); },
            .tick = [this](const std::string& id, bool on) { screen_.select({id}, on); },
            .onRecheck = [this](const JunkCandidate& candidate) { screen_.recheckLocation(candidate.url.path); },
            .onStopRecheck = [this] { screen_.cancel(); },
            .onBack = [this] { screen_.setChoosingFiles(false); },
            .onClean =
                [this](std::vector<JunkCandidate> locations) { screen_.startCleanup(std::move(locations), false); },
            .onQuit = [this](const std::set<std::string>& apps) { screen_.quitAndRescan(apps); },
            .onScan = [this] { screen_.startScan(); },
            .onAccess =
                [this] {
                    perform(HomeButton{"", HomeCommand::openFullDiskAccess});
                },
            .onSelectAll =
                [this] { services_.telemetry.trackFeatureAction(SorvelFeature::overview, TelemetryAction::selectAll); },
        });
    }
    if (!reviewShown_) review_->startOver();
    if (sameLocations) {
        review_->setInputsKeepingLocations(std::move(inputs));
    } else {
        review_->setInputs(std::move(inputs));
        reviewRevision_ = screen_.resultRevision();
    }
    review_->setFrameHeight(static_cast<int>(std::max(reviewHeight_ > 0 ? reviewHeight_ : height() - 70.0, 360.0)));
    return review_;
}

QWidget* HomeJunkScanView::finishedContent(const HomeFacts& current) {
    HomeCleanupFinishedView::Inputs inputs{
        .outcome = current.run->cleanupOutcome,
        .leftAlone = current.run->leftAlone,
        .cleanedApps = current.run->cleanedApps,
        .busy = HomePresenter(current).isWorking(),
        .isActive = current.isActive,
        .displayPath = [current](const FileURL& url) { return HomePresenter(current).displayPath(url); },
        .onDone = [this] { screen_.clearCleanupResult(); },
        .onScanAgain = [this] { screen_.startScan(); },
        .onQuitApps = [this] { screen_.startScan(); },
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
    if (screen_.setToolSummaries(std::move(largeFiles), std::move(duplicates))) refresh();
}

void HomeJunkScanView::setReviewHeight(double height) {
    if (height == reviewHeight_) return;
    reviewHeight_ = height;
    if (!review_) return;
    review_->setFrameHeight(static_cast<int>(std::max(height, 360.0)));
    // A shorter review leaves the page's content as tall as before: the page's scroll view measures it again once
    // the boxes around the review have.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QEvent measure(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(scroll_->viewport(), &measure);
}

}  // namespace sorvel
