/*
 * Assembles the main window's content and keeps its parts in step with the services handed to it.
 * Notifications, stored defaults, sidebar events and observed service state all come in through
 * handlers here, which change a small set of remembered values and then push fresh state into the
 * sidebar, header, pages and bottom bar. A section change runs through setSection, which records
 * the new section before any page, analytics or bar is updated from it. Several handlers compare a
 * new value with the remembered one first, so the order of comparing, storing and updating
 * matters. Tools expansion and appearance take the longer way: they are written to the defaults,
 * and the bindings bring the change back.
 */
#include "SorvelApp/Frame/SorvelShell.h"

#include "SorvelApp/DesignSystem/SorvelAppearance.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/DesignSystem/SorvelFontWarmup.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelWindowChrome.h"
#include "SorvelApp/Frame/FolderDialog.h"
#include "SorvelApp/Frame/SectionPagePrebuild.h"
#include "SorvelApp/Home/Logic/Common/HomeScanActivity.h"
#include "SorvelApp/Shared/OperationLockPublisher.h"
#include "SorvelApp/Shared/SectionScreen.h"
#include "SorvelApp/Frame/SectionScreenCatalog.h"
#include "SorvelApp/Frame/ShellBottomBar.h"
#include "SorvelApp/Frame/ShellSidebar.h"
#include "SorvelApp/Frame/ShellStatusBar.h"
#include "SorvelApp/Frame/SidebarRow.h"
#include "SorvelApp/Frame/SidebarSettingsButton.h"
#include "SorvelApp/Frame/SidebarStyle.h"
#include "SorvelApp/Frame/SidebarToolsHeading.h"
#include "SorvelApp/Frame/SorvelInputModality.h"
#include "SorvelApp/Shared/SorvelStorageStatusStore.h"
#include "SorvelApp/Session/Logic/DuplicatesController.h"
#include "SorvelApp/Session/Logic/PreferredScanFolder.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Telemetry/AnalyticsScreen.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/Toolkit/UserDefaultBinding.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"
#include "platform/UnicodeText.h"
#include "platform/UserDefaults.h"
#include "platform/UserDirectories.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

// A section whose raw value matches no telemetry feature is counted under overview, so callers
// always have a feature to report.
SorvelFeature featureOf(SorvelSection section) {
    return sorvelFeature(SorvelSections::rawValue(section)).value_or(SorvelFeature::overview);
}

}  // namespace

// The widgets are created before the bindings and observers are set up, because those callbacks
// use sidebar_, statusBar_ and bottomBar_ without a null check. The first page and the first round
// of updates come last, when everything they read is in place.
SorvelShell::SorvelShell(ShellServices services, bool isPresented, QWidget* parent)
    : View(parent), services_(std::move(services)), presented_(isPresented) {
    setObjectName(QStringLiteral("shell"));
    // The window starts with the shell focused, not the first sidebar row (showEvent).
    setFocusPolicy(Qt::ClickFocus);
    // This default must be set before SectionPages is constructed below, since that is handed
    // makeScreen. The lambda reads the member services_ through this; the constructor's parameter
    // has already been moved from.
    if (!services_.makeScreen) {
        services_.makeScreen = [this](SorvelSection section) { return SectionScreenCatalog::make(section, services_); };
    }
    Environment::setForeground(this, SorvelPalette::ink);

    sidebar_ = new ShellSidebar;

    // The detail column lies on the window chrome: canvas, and the window moves by its bare parts.
    auto* detail = new SorvelWindowChrome;
    detail->setObjectName(QStringLiteral("detail"));
    statusBar_ = new ShellStatusBar;
    noticeSlot_ = new QWidget;
    auto* noticeLayout = new QVBoxLayout(noticeSlot_);
    noticeLayout->setContentsMargins(0, 0, 0, 0);
    noticeSlot_->setVisible(false);
    pages_ = new SectionPages(services_.makeScreen);
    bottomBar_ = new ShellBottomBar;
    bottomBar_->makeNotice = services_.makeResultNotice;
    bottomBar_->dismiss = [this] { dismissCleanupResult(); };
    bottomBar_->stop = services_.stopCleanup;

    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    detailLayout->addWidget(statusBar_);
    detailLayout->addWidget(noticeSlot_);
    detailLayout->addWidget(pages_, 1);
    detailLayout->addWidget(bottomBar_);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sidebar_);
    layout->addWidget(detail, 1);

    // The header bar's actions.
    statusBar_->cancelScan = [this] {
        if (services_.session) services_.session->cancelScan();
    };
    statusBar_->scanFolder = [this] { presentOpenPanel(); };
    statusBar_->rescan = [this] { rescanLastScannedFolder(); };
    statusBar_->appearanceChosen = [this](std::string_view value) {
        services_.defaults.set(SorvelAppearance::defaultsKey, PropertyListValue(std::string(value)));
    };

    // Needed before any section change can arrive, because sectionChangedTo calls analytics_
    // unconditionally.
    analytics_ = new AnalyticsScreen(this, featureOf(section_), presented_, services_.telemetry);

    wireSidebar();

    // The stored settings the shell follows.
    toolsBinding_ = UserDefaultBinding::bind(this, services_.defaults, std::string(toolsExpandedKey),
                                             [this](const UserDefaultBinding& binding) {
                                                 // The flag is read and cleared in one step, so one
                                                 // toggle animates at most one change. A change of
                                                 // the key that did not come from toggleTools finds
                                                 // it false and is applied without animation.
                                                 const bool animated = animateToolsChange_;
                                                 animateToolsChange_ = false;
                                                 toolsExpandedChanged(binding.boolValue(true), animated);
                                             });
    UserDefaultBinding::bind(this, services_.defaults, std::string(SorvelAppearance::defaultsKey),
                             [this](const UserDefaultBinding&) { applyAppearance(); });
    // The system scheme is an input to applyAppearance beside the stored choice, so a change of
    // either one resolves the scheme again.
    connect(&SystemAppearance::instance(), &SystemAppearance::changed, this, [this] { applyAppearance(); });

    // What the shell observes.
    using namespace Notifications;
    // The observations are kept as members, so they last as long as the shell and end with it.
    openPanelObservation_ =
        services_.notifications.observe<RequestOpenPanel>([this](const RequestOpenPanel&) { presentOpenPanel(); });
    navigateObservation_ =
        services_.notifications.observe<Navigate>([this](const Navigate& note) { handleNavigate(note); });
    inspectObservation_ = services_.notifications.observe<InspectApplication>(
        [this](const InspectApplication& note) { handleInspectApplication(note); });
    // Storage figures can change while another application is in front, so they are read again
    // whenever this one becomes active.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) refreshStorageStatus();
    });
    Observe::changes(this, services_.storage.status, [this] { updateStatusBar(); });
    Observe::changes(this, services_.operationLock.state, [this] {
        updateStatusBar();
        updateBottomBar();
    });
    if (ScanSession* session = services_.session) {
        // Both values are seeded before observing, so that sessionChanged compares against the
        // session as it stood here. Without that, a folder scanned earlier would look like a new
        // location at the first change.
        lastScannedURL_ = session->lastScannedURL.get();
        scanning_ = session->isScanning.get();
        Observe::changes(this, session->lastScannedURL, session->isScanning, session->errorMessage,
                         [this] { sessionChanged(); });
        Observe::changes(this, services_.duplicates->duplicates, [this] { updateSidebar(); });
    }
    if (CleanupCoordinator* cleanup = services_.cleanup) {
        // An outcome that was already there when the shell was built is recorded as taken in.
        // Otherwise the next publication of it would be counted as a newly completed cleanup.
        if (cleanup->lastOutcome.get()) cleanupOutcomeID_ = cleanup->lastOutcome.get()->id;
        Observe::changes(this, cleanup->progress, [this] { cleanupProgressChanged(); });
        Observe::changes(this, cleanup->lastOutcome, [this] { cleanupOutcomeChanged(); });
        Observe::changes(this, cleanup->cancellationRequested, cleanup->externalLabel, [this] { updateBottomBar(); });
    }
    if (HomeScanActivity* homeScan = services_.homeScan) {
        // Filled in only when there is a Home scan to follow, which is why homeAnalyticsOperation
        // has to test it. It must exist before the observer on the next line, which dereferences
        // it.
        homeScanAnalytics_.emplace(*homeScan, services_.telemetry);
        Observe::changes(this, homeScan->scanning, [this] { homeScanAnalytics_->scanningChanged(); });
    }

    // The first page is made directly, because section_ already holds the starting section and
    // setSection would return at once without building anything.
    ensurePage(section_);
    showSelectedPage(false);
    updateSidebar();
    updateStatusBar();
    updateBottomBar();
    updateFullDiskAccessNotice();
    refreshStorageStatus();
    // An error the session already holds is shown once the shell sits in its window.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A session change may have put up the dialog before this queued call runs; the
            // errorSheet_ test prevents a second one for the same error.
            if (services_.session && services_.session->errorMessage.get() && !errorSheet_) presentScanError();
        },
        Qt::QueuedConnection);
}

// Ended first, while the members still exist. The child widgets are deleted later, by the base
// class, and a guarded callback fired from then on must not reach a half-destroyed shell.
SorvelShell::~SorvelShell() { lifetime_.end(); }

const std::optional<Uuid>& SorvelShell::homeAnalyticsOperation() const {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::optional<Uuid> none;
    return homeScanAnalytics_ ? homeScanAnalytics_->operation() : none;
}

// Sections and pages

void SorvelShell::setSection(SorvelSection section) {
    // Selecting the current section again is a no-op: it neither dismisses cleanup feedback nor
    // emits sectionChanged.
    if (section == section_) return;
    section_ = section;
    sectionChangedTo(section);
}

// Expects section_ to hold the new section already, since ensurePage, showSelectedPage and the
// update methods read it. The page is made before it is shown, and the signal goes out last, so a
// listener finds the shell fully switched.
void SorvelShell::sectionChangedTo(SorvelSection section) {
    visited_.insert(section);
    CleanupFeedback::dismissed(cleanupFeedback_);
    ensurePage(section);
    showSelectedPage(true);
    analytics_->setFeature(featureOf(section));
    updateScreens();
    updateSidebar();
    updateStatusBar();
    updateBottomBar();
    updateFullDiskAccessNotice();
    emit sectionChanged(section);
}

void SorvelShell::selectSection(SorvelSection section) {
    // Both steps are needed: setSection leaves the sidebar's focus alone, and it does nothing when
    // the row clicked is already selected, while the focus still has to move to that row.
    setSection(section);
    setSidebarFocus(SorvelSidebarFocusTarget::sectionTarget(SorvelSections::rawValue(section)));
}

// Goes over all the screens made so far, not just the visible one, so the section just left is
// deactivated in the same pass. The width passed on is that of the whole shell, not of the page
// area.
void SorvelShell::updateScreens() {
    for (const auto& [section, screen] : pages_->screens()) {
        screen->setWindowWidth(windowWidth_);
        screen->setActive(presented_ && section == section_);
    }
}

void SorvelShell::setPresented(bool presented) {
    if (presented_ == presented) return;
    presented_ = presented;
    // While the shell is not presented, analytics and the selected screen are both inactive; the
    // section stays selected and resumes when presented_ turns true again.
    analytics_->setActive(presented);
    updateScreens();
    updateFullDiskAccessNotice();
}

bool SorvelShell::isSidebarCompact() const { return windowWidth_ < SidebarStyle::compactWindowWidth; }

void SorvelShell::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    // Stored before the calls below, because isSidebarCompact and updateScreens read it. Pages
    // built before the first resize were given a width of 0 and get the real one here.
    windowWidth_ = width();
    sidebar_->setCompact(isSidebarCompact());
    updateScreens();
}

void SorvelShell::showEvent(QShowEvent* event) {
    View::showEvent(event);
    // The native window can still be missing, and showEvent can come more than once; fontsWarmed_
    // keeps later shows from starting the warm-up again.
    if (QWindow* handle = window()->windowHandle(); handle != nullptr && !fontsWarmed_) {
        // Shown after the first-run guide, the window is on screen already.
        if (handle->isExposed())
            warmFonts();
        else
            handle->installEventFilter(this);
    }
    // A window without a focus widget hands focus to the first in its tab chain when it becomes active: the
    // Home row, which would count as sidebar focus. The shell takes it instead; the sidebar waits for the user.
    QWidget* focused = window()->focusWidget();
    // A focus widget that is hidden within the window counts as none, as it could not take key
    // presses.
    if (focused == nullptr || !focused->isVisibleTo(window())) setFocus(Qt::OtherFocusReason);
}

bool SorvelShell::reduceMotion() const { return environment().sorvelReduceMotion; }

// Makes sure the page exists without selecting it. A new screen missed the earlier updateScreens
// passes, so it gets its width and active state here. Built ahead of a visit, it is inactive,
// because its section differs from section_.
void SorvelShell::ensurePage(SorvelSection section) {
    if (!pages_->ensure(section)) return;
    SectionScreen* screen = pages_->screen(section);
    screen->setWindowWidth(windowWidth_);
    screen->setActive(presented_ && section == section_);
}

// Reduced motion overrides the caller's wish, so callers need not check it themselves.
void SorvelShell::showSelectedPage(bool animated) { pages_->show(section_, animated && !reduceMotion()); }

void SorvelShell::warmFonts() {
    // Reached both from showEvent and from the expose filter; the flag lets only the first call
    // start the chain of fonts and then pages.
    if (fontsWarmed_) return;
    fontsWarmed_ = true;
    // The pages are built after the fonts, which they would otherwise load one by one.
    SorvelFontWarmup::start(this, environment().sorvelTextScale,
                            [this] { SectionPagePrebuild::start(this, [this] { return buildNextPage(); }); });
}

// Builds at most one page per call, so the work can be spread out; true means a page was built,
// false that all three exist. If Applications was opened already, for instance, the first call
// builds Developer, the second Explore and the third returns false. visited_ is not touched, so a
// page built here does not count as a visit.
bool SorvelShell::buildNextPage() {
    // The screens a person opens first, each longer than a frame to build; they start no work until shown.
    for (const SorvelSection section : {SorvelSection::applications, SorvelSection::developer, SorvelSection::explore})
        if (pages_->page(section) == nullptr) {
            ensurePage(section);
            pages_->layOut(section);
            return true;
        }
    return false;
}

bool SorvelShell::eventFilter(QObject* watched, QEvent* event) {
    // The window paints on its first exposure; the fonts are warmed on the turns after that.
    if (watched == window()->windowHandle() && event->type() == QEvent::Expose) {
        // Removed at once, since only the first exposure matters. The event itself still goes on
        // to the base class below and is not swallowed.
        watched->removeEventFilter(this);
        warmFonts();
    }
    return View::eventFilter(watched, event);
}

void SorvelShell::applyAppearance() {
    const ColorScheme scheme = SorvelAppearance::colorScheme(
        services_.defaults.stringForKey(SorvelAppearance::defaultsKey), SystemAppearance::instance().colorScheme());
    // The environment is set only for a real difference. The header is refreshed either way,
    // because the stored choice can change while the resolved scheme stays the same, as when
    // "system" gives way to an explicit choice of the scheme already in use.
    if (Environment::of(this).colorScheme != scheme) Environment::setColorScheme(this, scheme);
    updateStatusBar();
}

// Sidebar

void SorvelShell::wireSidebar() {
    for (SorvelSection section : SorvelSections::allCases) {
        SidebarRow* row = sidebar_->row(section);
        connect(row, &QAbstractButton::clicked, this, [this, section] { selectSection(section); });
        // The activating keys call setSection, not selectSection, since the row receiving the key
        // has the focus already. Left and Right are reported as handled but do nothing, and
        // unlisted keys are left to the caller.
        row->keyHandler = [this, row, section](int key) {
            switch (key) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Space: setSection(section); return true;
            case Qt::Key_Up: moveSidebarFocus(*row->focusTarget(), SidebarMoveDirection::up); return true;
            case Qt::Key_Down: moveSidebarFocus(*row->focusTarget(), SidebarMoveDirection::down); return true;
            case Qt::Key_Left:
            case Qt::Key_Right: return true;
            default: return false;
            }
        };
        row->focusHandler = [this, row](bool focused) { sidebarItemFocus(row, focused); };
    }
    SidebarToolsHeading* heading = sidebar_->toolsHeading();
    connect(heading, &QAbstractButton::clicked, this, [this] { toggleTools(); });
    // Return, Enter and Space flip the group, while Right and Left set a fixed state, so repeating
    // them changes nothing further. None of these sets animateToolsChange_; only the click does,
    // through toggleTools.
    heading->keyHandler = [this](int key) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: setToolsExpanded(!toolsExpanded_); return true;
        case Qt::Key_Right: setToolsExpanded(true); return true;
        case Qt::Key_Left: setToolsExpanded(false); return true;
        case Qt::Key_Up: moveSidebarFocus(SorvelSidebarFocusTarget::tools(), SidebarMoveDirection::up); return true;
        case Qt::Key_Down: moveSidebarFocus(SorvelSidebarFocusTarget::tools(), SidebarMoveDirection::down); return true;
        default: return false;
        }
    };
    heading->focusHandler = [this, heading](bool focused) { sidebarItemFocus(heading, focused); };
    connect(sidebar_->settingsButton(), &QAbstractButton::clicked, this, [this] {
        if (services_.openSettings) services_.openSettings();
    });
}

void SorvelShell::updateSidebar() {
    sidebar_->setSelection(section_);
    // Without a duplicates controller the count is 0.
    sidebar_->setDuplicateCount(services_.duplicates ? services_.duplicates->duplicates->size() : 0);
}

void SorvelShell::setToolsExpanded(bool expanded) {
    // Only the stored value is written here. toolsExpanded_ and the sidebar follow when the
    // binding calls toolsExpandedChanged, so a write to this key from elsewhere takes the same
    // path.
    services_.defaults.set(toolsExpandedKey, PropertyListValue(expanded));
}

void SorvelShell::toggleTools() {
    // The flag is raised just for the duration of the write and lowered again afterwards, so it
    // cannot linger and animate a later change made by key or by navigation.
    animateToolsChange_ = true;
    setToolsExpanded(!toolsExpanded_);
    animateToolsChange_ = false;
}

void SorvelShell::toolsExpandedChanged(bool expanded, bool animated) {
    // Compared before toolsExpanded_ is overwritten. The sidebar is set in any case, but usage is
    // reported only for a real change, so a repeated value is not counted.
    const bool changed = expanded != toolsExpanded_;
    toolsExpanded_ = expanded;
    sidebar_->setToolsExpanded(expanded, animated);
    if (!changed) return;
    services_.telemetry.trackFeatureAction(featureOf(section_),
                                           expanded ? TelemetryAction::toolsExpanded : TelemetryAction::toolsCollapsed);
}

// Follows toolsExpanded_, so it has to be asked for anew at each move and not cached: expanding or
// collapsing the group changes the order.
std::vector<SorvelSidebarFocusTarget> SorvelShell::sidebarFocusOrder() const {
    std::vector<std::string_view> sections;
    for (SorvelSection section : SorvelSections::primarySections) sections.push_back(SorvelSections::rawValue(section));
    std::vector<std::string_view> tools;
    for (SorvelSection section : SorvelSections::toolSections) tools.push_back(SorvelSections::rawValue(section));
    return SorvelSidebarFocusTarget::focusOrder(sections, tools, toolsExpanded_);
}

void SorvelShell::moveSidebarFocus(const SorvelSidebarFocusTarget& from, SidebarMoveDirection direction) {
    const auto next = SidebarFocus::move(sidebarFocusOrder(), from, direction);
    // No target in that direction leaves both focus and selection where they are.
    if (!next) return;
    setSidebarFocus(next);
    // The selection follows the keyboard focus; the heading selects nothing.
    if (next->kind == SorvelSidebarFocusTarget::Kind::section) {
        if (const auto section = SorvelSections::fromRawValue(next->section)) setSection(*section);
    }
}

// Three cases end in sidebarFocusChanged: clearing, an item that already has focus, and an item
// that could not take it. In the remaining case the focus event does that work. A target the
// sidebar has no item for is ignored.
void SorvelShell::setSidebarFocus(std::optional<SorvelSidebarFocusTarget> target) {
    if (!target) {
        if (sidebarFocus_ == target) return;
        // Reset before clearFocus, so that the focus-out handler finds no record left to drop and
        // the change is announced once, below. Focus held outside the sidebar is left untouched.
        sidebarFocus_.reset();
        if (QWidget* focused = QApplication::focusWidget(); focused != nullptr && sidebar_->isAncestorOf(focused)) {
            focused->clearFocus();
        }
        sidebarFocusChanged();
        return;
    }
    SidebarItem* item = sidebar_->item(*target);
    if (item == nullptr) return;
    // An item that already has focus gets no new focus-in event, so the record is updated by hand.
    if (item->hasFocus()) {
        sidebarFocus_ = target;
        sidebarFocusChanged();
        return;
    }
    // The item's focus-in makes it the sidebar's focus.
    item->setFocus(Qt::OtherFocusReason);
    if (!item->hasFocus()) {
        // A window without input focus (not shown, not active) still keeps the sidebar's own record.
        sidebarFocus_ = target;
        sidebarFocusChanged();
    }
}

void SorvelShell::sidebarItemFocus(SidebarItem* item, bool focused) {
    if (focused) {
        sidebarFocus_ = item->focusTarget();
        sidebarFocusChanged();
        return;
    }
    // Focus that left the sidebar (not just the window) leaves no sidebar item focused.
    QWidget* now = QApplication::focusWidget();
    // A null focus widget means the application has lost input focus, and the record is kept for
    // its return. When focus passes between two rows the record is kept too, and the new row's
    // focus-in replaces it. The last test keeps a late focus-out from erasing a newer target.
    if (now != nullptr && !sidebar_->isAncestorOf(now) && sidebarFocus_ == item->focusTarget()) {
        sidebarFocus_.reset();
        sidebarFocusChanged();
    }
}

void SorvelShell::sidebarFocusChanged() {
    // Sampled when the focus changes, so the flag tells how the focus got there; a later mouse
    // move or key press alone does not alter it.
    const bool keyboard = services_.inputModality.lastWasKeyboard();
    keyboardFocus_ = keyboard;
    sidebar_->setKeyboardFocus(keyboard);
    if (sidebarFocus_) sidebar_->scrollToItem(*sidebarFocus_);
}

// Notifications

void SorvelShell::handleNavigate(const Notifications::Navigate& notification) {
    // Settings is not a section, so it is answered before the lookup, in any letter case:
    // "Settings" and "settings" both end here and the selection stays as it is.
    if (UnicodeText::lowercased(notification.target) == "settings") {
        if (services_.openSettings) services_.openSettings();
        return;
    }
    const auto section = SorvelSections::fromNotificationObject(notification.target);
    // An unknown target changes nothing.
    if (!section) return;
    // The group's change is reported for the section navigated to: select it first.
    setSection(*section);
    // A tool's row may be in the collapsed group, so the group is opened to reveal the selection.
    // Navigating to a primary section leaves the group as it was.
    if (SorvelSections::isToolSection(*section)) setToolsExpanded(true);
}

void SorvelShell::handleInspectApplication(const Notifications::InspectApplication& notification) {
    // The screen stands once its section is selected; its controller then hears which app to show.
    setSection(SorvelSection::applications);
    services_.notifications.post(Notifications::ShowApplication{notification.application});
}

void SorvelShell::presentOpenPanel() {
    // Without a scan session there is nothing a chosen folder could start.
    if (services_.session == nullptr) return;
    SorvelTelemetry& telemetry = services_.telemetry;
    telemetry.trackFeatureAction(SorvelFeature::explore, TelemetryAction::chooseFolder);
    std::optional<std::string> start = services_.defaults.stringForKey(PreferredScanFolder::key);
    // An empty stored path is treated like a missing one, so the dialog is opened with no starting
    // folder.
    if (start && start->empty()) start.reset();
    const std::optional<FileURL> chosen =
        services_.chooseFolder ? services_.chooseFolder(start) : FolderDialog::choose(window(), start);
    if (!chosen) {
        telemetry.trackFeatureAction(SorvelFeature::explore, TelemetryAction::pickerCancelled);
        return;
    }
    services_.session->startScan(*chosen);
    // The duplicates section stays selected when a scan is started from it; from any other section
    // the shell moves to Explore.
    if (section_ != SorvelSection::duplicates) setSection(SorvelSection::explore);
}

void SorvelShell::rescanLastScannedFolder() {
    if (services_.session == nullptr) return;
    // Held as a copy, so the argument does not depend on the session's own value while startScan
    // is running.
    const auto folder = services_.session->lastScannedURL.get();
    if (!folder) return;
    services_.session->startScan(*folder);
    services_.session->clearPendingFocus();
}

void SorvelShell::refreshStorageStatus() {
    std::optional<FileURL> location = services_.session ? services_.session->lastScannedURL.get() : std::nullopt;
    // The volume asked about is that of the last scanned folder, or of the home directory when
    // nothing has been scanned or there is no session.
    services_.storage.refresh(location.value_or(homeDirectory()));
}

// Session

void SorvelShell::sessionChanged() {
    // Used without a null check because the observer that calls this is registered only when a
    // session exists.
    ScanSession* session = services_.session;
    const auto lastScanned = session->lastScannedURL.get();
    const bool scanning = session->isScanning.get();
    // Both comparisons must come before the remembered values are overwritten. A scan going from
    // running to stopped refreshes storage even for the same folder; the start of a scan alone
    // does not, unless the folder differs.
    const bool locationChanged = lastScanned != lastScannedURL_;
    const bool scanEnded = scanning_ && !scanning;
    lastScannedURL_ = lastScanned;
    scanning_ = scanning;
    if (locationChanged || scanEnded) refreshStorageStatus();
    // While a dialog is open, further changes of the session do not stack another on top of it.
    if (session->errorMessage.get() && !errorSheet_) presentScanError();
    updateSidebar();
    updateStatusBar();
}

void SorvelShell::presentScanError() {
    QWidget* parentWindow = window();
    // When the window cannot take a sheet now, the error is left in the session, so a later
    // session change tries again.
    if (parentWindow == nullptr || !Sheets::canPresent(parentWindow)) return;
    // The buttons' handlers are built before the sheet exists, so they share this holder, which is
    // filled in after present returns. The QPointer inside turns null if the sheet is deleted
    // first, and the handlers then skip ending it.
    auto sheet = std::make_shared<QPointer<SheetWindow>>();
    const std::function<void()> dismiss = lifetime_.guard([this] {
        if (services_.session) services_.session->dismissError();
    });
    auto clear = [dismiss, sheet](int code) {
        dismiss();
        if (*sheet) Sheets::end(*sheet, code);
    };
    SorvelDialog::Configuration configuration{
        .title = QStringLiteral("Scan could not finish"),
        .summary = std::nullopt,
        .message = QString::fromStdString(services_.session->errorMessage.get().value_or(std::string())),
        .items = {},
        .action = QStringLiteral("OK"),
        .intent = SorvelDialog::Intent::information,
        .cancelTitle = QStringLiteral("Cancel"),
        .initiallyExpanded = false,
        .maximumHeight = std::nullopt,
        .confirm = [clear] { clear(1); },
        .cancel = [clear] { clear(0); },
    };
    auto* dialog = new SorvelDialog(std::move(configuration));
    errorSheet_ = Sheets::present(parentWindow, dialog, lifetime_.guard([this](int) {
        // However the sheet closed, the error is answered.
        if (services_.session && services_.session->errorMessage.get()) services_.session->dismissError();
    }));
    *sheet = errorSheet_;
}

// Header and bottom bar

void SorvelShell::updateStatusBar() {
    // Built afresh on every call, so no field is left over from an earlier state. Without a
    // session the scan fields keep the defaults of State.
    ShellStatusBar::State state;
    state.storage = services_.storage.status.get();
    state.section = section_;
    state.appearance = services_.defaults.stringForKey(SorvelAppearance::defaultsKey).value_or("system");
    state.busy = services_.operationLock.busy();
    if (ScanSession* session = services_.session) {
        state.scanAvailable = true;
        state.isScanning = session->isScanning.get();
        state.hasLastScannedFolder = session->lastScannedURL.get().has_value();
    }
    statusBar_->setState(state);
}

void SorvelShell::updateFullDiskAccessNotice() {
    // The notice needs all three: Home selected, the shell presented and a factory supplied.
    const bool wanted = section_ == SorvelSection::overview && presented_ && services_.makeFullDiskAccessNotice;
    // Made the first time it is wanted, then only hidden and shown with its slot. If the widget
    // has been deleted meanwhile, the QPointer is null and a new one is made; a factory that
    // returns null leaves the slot hidden.
    if (wanted && !fullDiskAccessNotice_) {
        fullDiskAccessNotice_ = services_.makeFullDiskAccessNotice();
        if (fullDiskAccessNotice_) noticeSlot_->layout()->addWidget(fullDiskAccessNotice_);
    }
    noticeSlot_->setVisible(wanted && fullDiskAccessNotice_);
}

void SorvelShell::updateBottomBar() {
    CleanupCoordinator* cleanup = services_.cleanup;
    const std::optional<Uuid> outcomeID =
        cleanup && cleanup->lastOutcome.get() ? std::optional(cleanup->lastOutcome.get()->id) : std::nullopt;
    ShellBottomBar::State state;
    state.content = CleanupFeedback::bottomBar(services_.operationLock.busy(), outcomeID,
                                               SorvelSections::rawValue(section_), cleanupFeedback_);
    // An operation the engine runs replaces its starting label with progress words there, not in the lock.
    state.label =
        cleanup && cleanup->externalLabel.get() ? cleanup->externalLabel.get() : services_.operationLock.state->label;
    if (cleanup) {
        state.cancellationRequested = cleanup->cancellationRequested.get();
        state.hasProgress = cleanup->progress.get().has_value();
        bottomBarHasProgress_ = state.hasProgress;
        state.canCancel = cleanup->canCancel();
    }
    state.outcome = outcomeID;
    // The bar moves for a change of the lock or of the last outcome, not for a change of section.
    const bool busy = services_.operationLock.busy();
    // Must be worked out before the two remembered values are replaced below. Going from idle to
    // busy animates, for example, while switching sections with the same lock state and outcome
    // does not.
    const bool animated = (busy != bottomBarBusy_ || outcomeID != bottomBarOutcome_) && !reduceMotion();
    bottomBarBusy_ = busy;
    bottomBarOutcome_ = outcomeID;
    bottomBar_->setState(state, animated);
}

void SorvelShell::dismissCleanupResult() {
    // Only the feedback record changes; the coordinator keeps its last outcome, and the bar is
    // redrawn from the record.
    CleanupFeedback::dismissed(cleanupFeedback_);
    updateBottomBar();
}

void SorvelShell::cleanupProgressChanged() {
    const bool hasProgress = services_.cleanup->progress.get().has_value();
    // The feedback hears of every progress change, along with the section selected at that moment,
    // even when the bar itself is not redrawn.
    CleanupFeedback::progressChanged(cleanupFeedback_, hasProgress, SorvelSections::rawValue(section_));
    // The bar shows no figures: only progress coming or going (the stop button) changes it, not each new count,
    // which a run tells for every location it checks.
    if (hasProgress != bottomBarHasProgress_) updateBottomBar();
}

void SorvelShell::cleanupOutcomeChanged() {
    const auto& outcome = services_.cleanup->lastOutcome.get();
    const std::optional<Uuid> id = outcome ? std::optional(outcome->id) : std::nullopt;
    // The engine publishes every assignment; the feedback moves once per outcome.
    if (id == cleanupOutcomeID_) return;
    cleanupOutcomeID_ = id;
    // A true result is what triggers the completion event, so an outcome that is cleared, or one
    // the feedback declines, is not tracked. The id was stored just above, so the same outcome
    // published twice is counted once.
    if (CleanupFeedback::outcomeChanged(cleanupFeedback_, id, outcome.has_value(),
                                        SorvelSections::rawValue(section_))) {
        services_.telemetry.track(TelemetryEvent::cleanupCompleted,
                                  CleanupFeedback::cleanupCompletedProperties(CleanupFeedback::counts(*outcome)));
    }
    // Runs for a cleared outcome too, so the bar does not go on showing a result that is gone.
    updateBottomBar();
}

}  // namespace sorvel
