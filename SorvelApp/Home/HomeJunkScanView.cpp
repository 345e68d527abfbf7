#include "SorvelApp/Home/HomeJunkScanView.h"

#include "SorvelApp/DesignSystem/SorvelCard.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Review/HomeCategorySheet.h"
#include "SorvelApp/Home/Review/CleanupReviewView.h"
#include "SorvelApp/Home/Finished/HomeCleanupFinishedView.h"
#include "SorvelApp/Home/Scan/HomeCoveragePanel.h"
#include "SorvelApp/Home/Scan/HomeScopePanel.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Home/QuitAndClean/HomeCleanupRun.h"
#include "SorvelApp/Home/Scan/HomeHeroCard.h"
#include "SorvelApp/Home/Scan/HomeJunkScanController.h"
#include "SorvelApp/Home/QuitAndClean/HomeQuitController.h"
#include "SorvelApp/Home/Scan/HomeKindsCard.h"
#include "SorvelApp/Home/Scan/HomeOptionsGrid.h"
#include "SorvelApp/Home/Scan/HomePartialFindings.h"
#include "SorvelApp/Home/Scan/HomeResultsPage.h"
#include "SorvelApp/Home/Scan/HomeScanPlaces.h"
#include "SorvelApp/Home/Common/HomeFilePanels.h"
#include "SorvelApp/Home/Scan/HomeScanningCard.h"
#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/Shared/RevealInFileManager.h"
#include "SorvelApp/Telemetry/RunningAppIdentity.h"
#include "SorvelApp/Home/QuitAndClean/QuitCleanSheet.h"
#include "SorvelApp/Shared/PoliteQuit.h"
#include "SorvelApp/Telemetry/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "SorvelScanner/Junk/ScanDiagnosticReport.h"
#include "platform/AtomicFile.h"
#include "SorvelApp/Controllers/AppLeftoversController.h"
#include "SorvelApp/Controllers/SystemJunkController.h"
#include "model/CleanupHistory.h"
#include "platform/SharedFormatters.h"

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QVBoxLayout>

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
      helperSetUp_(services_.adminHelper, [this](std::optional<std::string> text) {
          update([&](HomeScreenState& state) { state.adminHelperMessage = std::move(text); });
      }) {
    setObjectName(QStringLiteral("home"));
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
    layout->addWidget(new ScrollView(page));

    refreshes_ = Observe::Coalescer(this, [this] { refresh(); });
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, [this] { refresh(); });
    connect(this, &SectionScreen::activeChanged, this, [this] { refresh(); });
    connect(this, &SectionScreen::windowWidthChanged, this, [this] { refresh(); });

    Observe::changes(this, services_.run.state, [this] {
        runChanged(services_.run.state.get());
        refreshSoon();
    });
    HomeJunkScanController& controller = services_.controller;
    Observe::changes(this, controller.result, [this] { ++resultRevision_; });
    Observe::changes(this, controller.recheckingID, [this] { refreshQuitPrompt(); });
    Observe::changes(this, controller.result, controller.preview, controller.scanning, controller.cancellationRequested,
                     controller.progress, controller.stageProgress, controller.message, services_.quit.needsRescan,
                     controller.terminal, controller.recheckingID, controller.checkingLeftovers,
                     services_.quit.preparingCleanup, services_.quit.quitMessage, services_.quit.waitingForApps,
                     controller.scanMode, controller.additionalRoots, controller.configuredLocations,
                     services_.cleanup.busy, services_.cleanup.progress, services_.cleanup.history,
                     [this] { refreshSoon(); });
    if (auto* leftovers = services_.leftovers) {
        Observe::changes(this, leftovers->items, [this] { ++leftoversRevision_; });
        Observe::changes(this, leftovers->items, leftovers->sizes, leftovers->partial, leftovers->loading,
                         leftovers->measuring, leftovers->checked, leftovers->selected, leftovers->failureReasons,
                         [this] { refreshSoon(); });
    }
    if (auto* junk = services_.systemJunk) {
        Observe::changes(this, junk->items, junk->sizes, junk->partial, junk->busy, junk->checked, junk->selected,
                         [this] { refreshSoon(); });
    }
    if (auto* helper = services_.adminHelper) Observe::changes(this, helper->status, [this] { refreshSoon(); });
    if (auto* access = services_.fullDiskAccess) Observe::changes(this, access->status, [this] { refreshSoon(); });
    commandObservation_ = services_.notifications.observe<Notifications::HomeScan>(
        [this](const Notifications::HomeScan& note) { handleScanCommand(note.command); });
    refresh();
}

HomeJunkScanView::~HomeJunkScanView() {
    discardPopovers(this);
    if (quitSheet_ && !quitSheet_->parent()) delete quitSheet_.data();
}

HomeFacts HomeJunkScanView::facts() const {
    HomeFacts facts;
    const HomeJunkScanController& controller = services_.controller;
    const CleanupEngine& cleanup = services_.cleanup;
    facts.home = controller.home();
    facts.result = HomeScanResultRef::of(controller.result.get());
    facts.figures = resultFigures();
    facts.preview = controller.preview.get();
    facts.scanning = controller.scanning.get();
    facts.cancellationRequested = controller.cancellationRequested.get();
    facts.needsRescan = services_.quit.needsRescan.get();
    facts.checkingLeftovers = controller.checkingLeftovers.get();
    facts.terminal = controller.terminal.get();
    facts.message = controller.message.get();
    facts.quitMessage = services_.quit.quitMessage.get();
    facts.recheckingID = controller.recheckingID.get();
    facts.progress = controller.progress.get();
    facts.stageProgress = controller.stageProgress.get();
    facts.timeEstimate = controller.timeEstimate.get();
    facts.scanStartedAt = controller.scanStartedAt();
    facts.scanMode = controller.scanMode.get();
    facts.additionalRoots = controller.additionalRoots.get();
    facts.configuredLocations = controller.configuredLocations.get();
    facts.cleanupBusy = cleanup.busy.get();
    facts.cleanupProgress = cleanup.progress.get();
    facts.cleanupStatus = cleanup.statusText();
    facts.cleanupFileActivity = cleanup.fileActivity.get();
    facts.scanningCategory = controller.scanningCategory.get();
    facts.canCancelCleanup = cleanup.canCancel();
    const auto totals = CleanupHistory::totals(cleanup.history.get());
    facts.historyMoved = totals.moved;
    facts.historyFreed = totals.freed;
    facts.preparingCleanup = services_.quit.preparingCleanup.get();
    facts.waitingForApps = services_.quit.waitingForApps.get();
    facts.screen = HomeFactRef<HomeScreenState>::of(state_);
    facts.run = services_.run.state.get();
    if (services_.fullDiskAccess) facts.fullDiskAccess = services_.fullDiskAccess->status.get();
    facts.isActive = isActive();
    facts.reduceMotion = environment().sorvelReduceMotion;
    facts.sceneActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    facts.largeFiles = largeFiles_;
    facts.duplicates = duplicates_;
    if (services_.leftovers) facts.leftovers = HomeLeftoverFacts::of(*services_.leftovers, leftoversOutside());
    facts.showsLeftovers = facts.leftovers.has_value();
    if (services_.systemJunk) {
        const auto status =
            services_.adminHelper ? services_.adminHelper->status.get() : SorvelAdminHelper::Status::unavailable({});
        facts.macWide =
            HomeMacWideFacts::of(*services_.systemJunk, !services_.systemJunkEnabled || services_.systemJunkEnabled(),
                                 status, state_.adminHelperMessage);
    }
    facts.extras = cleanupExtras(facts);
    return facts;
}

std::shared_ptr<const HomeResultFigures> HomeJunkScanView::resultFigures() const {
    if (!resultFigures_ || resultFigures_->result != resultRevision_) {
        HomeJunkScanController& controller = services_.controller;
        std::shared_ptr<const HomeResultFigures> figures = controller.takeResultFigures();
        if (!figures && controller.result->has_value())
            figures = std::make_shared<const HomeResultFigures>(HomeResultFigures::of(**controller.result));
        resultFigures_ = ResultFigures{resultRevision_, std::move(figures)};
    }
    return resultFigures_->figures;
}

const std::vector<AppLeftover>& HomeJunkScanView::leftoversOutside() const {
    if (!leftoversOutside_ || leftoversOutside_->result != resultRevision_ ||
        leftoversOutside_->leftovers != leftoversRevision_) {
        leftoversOutside_ =
            LeftoversOutside{resultRevision_, leftoversRevision_,
                             HomeLeftoverFacts::outside(*services_.leftovers, services_.controller.result.get())};
    }
    return leftoversOutside_->items;
}

HomeActions HomeJunkScanView::actions() {
    return HomeActions{
        .perform = [this](const HomeButton& button) { perform(button); },
        .select = [this](const std::set<std::string>& paths, bool on) { select(paths, on); },
        .tick = [this](const std::string& path, bool on) { tick(path, on); },
        .selectIn = [this](HomeSelectionTarget target, const std::set<std::string>& paths,
                           bool on) { selectIn(target, paths, on); },
        .selectGroup = [this](HomeCardGroup group, bool on) { select(HomePresenter(facts()).readyPaths(group), on); },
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

void HomeJunkScanView::update(const std::function<void(HomeScreenState&)>& change) {
    change(state_);
    refresh();
}

void HomeJunkScanView::refreshSoon() { refreshes_.request(); }

void HomeJunkScanView::refresh() {
    refreshes_.drop();
    const auto& result = services_.controller.result.get();
    const std::optional<std::chrono::system_clock::time_point> date =
        result ? std::optional(result->date) : std::nullopt;
    if (!resultSeen_ || date != resultDate_) {
        resultSeen_ = true;
        resultDate_ = date;
        resultChanged();
    }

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
        quitSheetPlan_.reset();
    }
    switch (area) {
    case HomeMainArea::finished: mainSlot_->keep(fillWidth(finishedContent(current))); break;
    case HomeMainArea::quitSheet: {
        if (!quitSheet_) {
            quitSheet_ = new QuitCleanSheet(QuitCleanSheet::Inputs{
                .prompt = *run.quitPrompt,
                .phase = run.quitPhase,
                .controller = services_.controller,
                .quit = services_.quit,
                .cleanup = services_.cleanup,
                .onCancel = [this] { cancelQuitAndClean(); },
                .onStopCleaning = [this] { services_.run.stopCleaning(); },
                // The run starts as soon as its plan is made, so the choose page is never shown here.
                .onStart = [](const std::set<std::int32_t>&) {},
                .activate = [](const HomeQuitApp& app) { return PoliteQuit::system().activate(app.id, app.startTime); },
            });
            quitSheetPlan_ = run.quitPrompt->id;
            mainSlot_->keep(fillWidth(new SorvelCard(quitSheet_)));
        }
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
    case HomeMainArea::results:
        mainSlot_->show(HomeResultsPage::keyOf(presenter, width, environment().sorvelTextScale), [&] {
            return fillWidth(new HomeResultsPage(presenter, act, width, environment().sorvelTextScale));
        });
        break;
    case HomeMainArea::searching:
        // Kept while the scan runs: it moves with every report instead of being built again.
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
    if (presenter.showsKindsCard()) {
        kindsSlot_->show(HomeKindsCard::keyOf(presenter), [&] { return fillWidth(new HomeKindsCard(presenter, act)); });
    } else {
        kindsSlot_->clear();
    }
    if (presenter.showsGrid()) {
        optionsSlot_->show(HomeOptionsGrid::keyOf(presenter, width), [&]() -> QWidget* {
            QWidget* panels = HomeOptionsGrid::make(presenter, act, width);
            return panels ? fillWidth(panels) : nullptr;
        });
    } else {
        optionsSlot_->clear();
    }
    if (const auto note = presenter.unfinishedNote()) {
        noteSlot_->show(*note, [&] { return HomeControls::text(*note, 12, true); });
    } else {
        noteSlot_->clear();
    }

    // Gone views may be inside the click that got here: they leave once it has returned.
    if (area != HomeMainArea::reviewList && review_) forget(review_, retired_);
    if (area != HomeMainArea::searching && scanningCard_) forget(scanningCard_, retired_);
    if (area != HomeMainArea::finished && finished_) forget(finished_, retired_);
    if (const bool reviewing = area == HomeMainArea::reviewList; reviewing != reviewing_) {
        reviewing_ = reviewing;
        if (services_.onReviewChange) services_.onReviewChange(reviewing);
    }

    syncCategorySheet(presenter);
    if (current.scanning && !clock_->isActive()) clock_->start();
    if (!current.scanning && clock_->isActive()) clock_->stop();
}

HomeQuitPrompt HomeJunkScanView::quitPrompt(const std::vector<const JunkCandidate*>& discovered) const {
    std::vector<JunkCandidate> quitToClean;
    for (const JunkCandidate* candidate : discovered) {
        if (candidate->isQuitToClean()) quitToClean.push_back(*candidate);
    }
    // Listing the running apps takes a while, and without such locations the prompt needs none of them.
    if (quitToClean.empty()) return HomeQuitPrompt({}, {});
    return HomeQuitPrompt(quitToClean, services_.controller.runningApps());
}

void HomeJunkScanView::refreshQuitPrompt() {
    // A recheck that ended may have changed which locations wait for an app, and the apps may have changed too.
    if (services_.controller.recheckingID->has_value()) return;
    const HomeFacts current = facts();
    update([&](HomeScreenState& state) {
        state.availableQuitPrompt = quitPrompt(HomePresenter(current).discoveredCandidates());
    });
}

void HomeJunkScanView::resultChanged() {
    const HomeFacts current = facts();
    const HomePresenter presenter(current);
    const auto& discovered = presenter.discoveredCandidates();
    HomeJunkScanController& controller = services_.controller;
    std::set<std::string> selection = controller.takeDefaultSelection().value_or(std::set<std::string>{});
    if (selection.empty()) selection = HomePresenter::defaultSelection(discovered);
    // The old result's selections can hold tens of thousands of paths: they are freed off this thread.
    controller.letGo(std::exchange(state_.selectedCleanup, std::move(selection)));
    controller.letGo(std::exchange(state_.selection, {}));
    state_.availableQuitPrompt = quitPrompt(discovered);
    state_.choosingFiles = false;
    state_.category.reset();
    state_.openedCategory.reset();  // a new result: the old sheet's ticks do not apply
}

void HomeJunkScanView::perform(const HomeButton& button) {
    switch (button.command) {
    case HomeCommand::startScan: startScan(); break;
    case HomeCommand::cancelScan:
        if (services_.quit.preparingCleanup.get()) {
            services_.quit.cancelQuit();
        } else {
            services_.controller.cancel();
        }
        break;
    case HomeCommand::allowAccess:
        services_.telemetry.trackFeatureAction(SorvelFeature::overview, TelemetryAction::accessSettings);
        [[fallthrough]];
    case HomeCommand::openFullDiskAccess:
        if (services_.openFullDiskAccess) {
            services_.openFullDiskAccess();
        } else if (services_.fullDiskAccess) {
            services_.fullDiskAccess->openSettings();
        }
        break;
    case HomeCommand::reviewFiles: setChoosingFiles(!state_.choosingFiles); break;
    case HomeCommand::reviewTemporaryFiles: update([](HomeScreenState& state) { state.choosingFiles = true; }); break;
    case HomeCommand::reviewDeveloperStorage: {
        const HomeFacts current = facts();
        std::set<std::string> chosen;
        for (const auto& path : HomePresenter(current).readyIDs(JunkCategory::developer)) {
            if (state_.selectedCleanup.count(path) != 0) chosen.insert(path);
        }
        state_.selection = chosen;
        state_.query.clear();
        state_.openedCategory = JunkCategory::developer;
        state_.category = JunkCategory::developer;
        refresh();
        break;
    }
    case HomeCommand::showAppStorage: openStorage(); break;
    case HomeCommand::navigate: services_.notifications.post(Notifications::Navigate{button.section}); break;
    case HomeCommand::openCoverage: openCoverage(); break;
    case HomeCommand::stopCleanup: services_.run.stopCleaning(); break;
    case HomeCommand::clean: startCleanup(HomePresenter::copies(HomePresenter(facts()).quitItems()), true); break;
    case HomeCommand::reviewKind:
        if (button.kind) openReview(*button.kind);
        break;
    case HomeCommand::rescanKind:
        if (button.kind) scanOneKind(*button.kind);
        break;
    case HomeCommand::toggleKind:
        if (button.kind) toggleKind(*button.kind);
        break;
    case HomeCommand::openStorageSettings: openStorageSettings(); break;
    case HomeCommand::openAddress: open(button.address, DesktopOpening::pageText()); break;
    case HomeCommand::recheck: recheckLocation(button.path); break;
    case HomeCommand::stopRecheck: services_.controller.cancel(); break;
    case HomeCommand::quitAndRescan: quitAndRescan(button.identifiers); break;
    case HomeCommand::reviewSelection: reviewSelection(); break;
    case HomeCommand::reveal:
        if (services_.reveal) {
            services_.reveal(FileURL(button.path));
        } else {
            revealInFileManager(FileURL(button.path), this);
        }
        break;
    case HomeCommand::closeSheet: closeReview(); break;
    case HomeCommand::saveScanReport: saveScanReport(); break;
    case HomeCommand::addExtraFolders: addExtraFolders(); break;
    case HomeCommand::reviewLeftovers:
        if (services_.leftovers) services_.leftovers->requestReveal();
        services_.notifications.post(Notifications::Navigate{"applications"});
        break;
    case HomeCommand::reviewSystemJunk: setShowingSystemJunk(true); break;
    case HomeCommand::setUpAdminHelper: setUpAdminHelper(); break;
    case HomeCommand::openApprovalSettings:
        if (services_.openApprovalSettings) services_.openApprovalSettings();
        break;
    case HomeCommand::setScanMode:
        if (button.mode && !HomePresenter(facts()).isWorking()) services_.controller.setScanMode(*button.mode);
        break;
    case HomeCommand::includeFolder:
        if (!HomePresenter(facts()).isWorking()) {
            services_.controller.setAdditionalRoots(
                HomePresenter::addingFolders(services_.controller.additionalRoots.get(), {FileURL(button.path, true)}));
        }
        break;
    case HomeCommand::removeFolder:
        if (!HomePresenter(facts()).isWorking()) {
            services_.controller.setAdditionalRoots(
                HomeScopePanelModel::removing(services_.controller.additionalRoots.get(), FileURL(button.path, true)));
        }
        break;
    case HomeCommand::showKindMenu: showKindMenu(); break;
    case HomeCommand::toggleScanOptions:
        update([](HomeScreenState& state) { state.showingScanOptions = !state.showingScanOptions; });
        break;
    case HomeCommand::toggleBackgroundProcesses:
        update([](HomeScreenState& state) { state.showingBackgroundProcesses = !state.showingBackgroundProcesses; });
        break;
    }
}

void HomeJunkScanView::select(const std::set<std::string>& paths, bool on) {
    if (HomePresenter(facts()).isWorking() || services_.quit.needsRescan.get()) return;
    for (const auto& path : paths) {
        if (on) {
            state_.selectedCleanup.insert(path);
        } else {
            state_.selectedCleanup.erase(path);
        }
    }
    refresh();
}

void HomeJunkScanView::selectIn(HomeSelectionTarget target, const std::set<std::string>& paths, bool on) {
    if (HomePresenter(facts()).isWorking() || services_.quit.needsRescan.get()) return;
    const auto change = [&](std::set<std::string> selected) {
        for (const auto& path : paths) {
            if (on) {
                selected.insert(path);
            } else {
                selected.erase(path);
            }
        }
        return selected;
    };
    if (target == HomeSelectionTarget::leftovers && services_.leftovers) {
        services_.leftovers->select(change(services_.leftovers->selected.get()));
    } else if (target == HomeSelectionTarget::systemJunk && services_.systemJunk) {
        services_.systemJunk->select(change(services_.systemJunk->selected.get()));
    }
}

void HomeJunkScanView::setUpAdminHelper() { helperSetUp_.turnOn(); }

void HomeJunkScanView::cancelQuitAndClean() { services_.run.cancel(); }

void HomeJunkScanView::startScan() {
    if (HomePresenter(facts()).isWorking()) return;
    services_.run.dropOutcome();
    state_.choosingFiles = false;
    state_.category.reset();
    services_.controller.startScan(std::nullopt);
    refresh();
}

void HomeJunkScanView::dismissOutcome() {
    if (HomePresenter(facts()).isWorking()) return;
    services_.run.dropOutcome();
    services_.controller.clearResultIfEmpty();
    refresh();
}

void HomeJunkScanView::handleScanCommand(HomeScanCommand command) {
    if (command == HomeScanCommand::cancel) {
        services_.controller.cancel();
    } else {
        startScan();
    }
}

void HomeJunkScanView::setChoosingFiles(bool choosing) {
    services_.telemetry.trackFeatureAction(SorvelFeature::overview,
                                           choosing ? TelemetryAction::reviewFiles : TelemetryAction::backToResults);
    state_.choosingFiles = choosing;
    refresh();
}

}  // namespace sorvel
