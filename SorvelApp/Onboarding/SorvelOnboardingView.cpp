/*
 * Hosts the setup guide: a header with the step counter, a card with heading and pages, and a
 * footer with the navigation buttons. State lives in the injected services and in stored
 * preferences, and the view keeps little of its own. User actions go to those services, whose
 * observed values then trigger refresh, which redraws the heading, pages, timer and footer from
 * one reading of the state. Build has to run before any refresh, since refresh writes to the
 * widgets that build creates.
 */
#include "SorvelApp/Onboarding/SorvelOnboardingView.h"

#include "SorvelApp/Controllers/SystemJunkController.h"
#include "SorvelApp/DesignSystem/SorvelBrandLogo.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelScanIndicators.h"
#include "SorvelApp/DesignSystem/SorvelSwitchToggle.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Onboarding/OnboardingPageRefresh.h"
#include "SorvelApp/Onboarding/SorvelOnboardingComponents.h"
#include "SorvelApp/Onboarding/SorvelOnboardingPages.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Telemetry/AnalyticsScreen.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/Logic/TelemetryConsent.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/KeyHandling.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "platform/SharedFormatters.h"

#include <QtCore/QTimer>
#include <QtGui/QShowEvent>
#include <QtWidgets/QScrollBar>

#include <cmath>

namespace sorvel {

using Step = SorvelOnboardingStep;

// The stored values are built from the member services_, because the parameter has already been
// moved from. Members are initialised in declaration order, so services_ has to be declared ahead
// of them in the class.
SorvelOnboardingView::SorvelOnboardingView(Services services, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 20, parent),
      services_(std::move(services)),
      storedGoal_(services_.defaults, std::string(SorvelOnboardingStored::goalKey), "", services_.executor),
      storedPains_(services_.defaults, std::string(SorvelOnboardingStored::painsKey), "", services_.executor),
      scanSystemJunk_(services_.defaults, std::string(SorvelOnboardingStored::scanSystemJunkKey), true,
                      services_.executor),
      shareUsageAnalytics_(services_.defaults, std::string(TelemetryConsent::analyticsKey), false, services_.executor),
      chrome_(std::make_unique<SorvelOnboardingChrome>()),
      pages_(std::make_unique<SorvelOnboardingPages>()) {
    setObjectName(QStringLiteral("SorvelOnboardingView"));
    // The widgets must exist before the first subscription or refresh, as refresh follows the
    // chrome, scroll and consent pointers without testing them.
    build();
    auto& home = services_.homeScan;
    auto& guide = *services_.guide;
    // The observed values are grouped by source, but they all lead to the same full refresh. A new
    // value that affects the display has to be added to one of these lists, or the screen stays
    // stale until something else changes.
    Observe::changes(this, guide.page, guide.accessAttempted, guide.accessSettingsOpened, guide.accessDeclined,
                     guide.helperDeclined, guide.helperMessage, [this] { refresh(); });
    Observe::changes(this, home.scanning, home.cancellationRequested, home.result, home.scanMode, home.stageProgress,
                     home.terminal, home.timeEstimate, home.completedScans, [this] { refresh(); });
    Observe::changes(this, services_.cleanup.busy, services_.fullDiskAccess.status, services_.adminHelper.status,
                     services_.systemJunk.checked, services_.systemJunk.items, [this] { refresh(); });
    Observe::changes(this, storedGoal_.value, storedPains_.value, scanSystemJunk_.value, shareUsageAnalytics_.value,
                     [this] { refresh(); });
    // Telemetry is an optional pointer. Without it there is nothing to observe, no screen is
    // reported and the consent block stays hidden.
    if (services_.telemetry) Observe::changes(this, services_.telemetry->analyticsConfigured, [this] { refresh(); });
    // The screen object starts with the feature of the page the guide opens on. The dereference
    // relies on that page having a feature; refresh tests for one when the step changes later.
    if (services_.telemetry)
        screen_ =
            new AnalyticsScreen(this, *sorvelFeature(onboardingFeature(guide.page.get())), true, *services_.telemetry);
    // Fires once a second to redraw values that depend on elapsed time during a scan. It is
    // created before the first refresh, because refresh starts or stops it.
    ticker_ = new QTimer(this);
    ticker_->setInterval(1000);
    connect(ticker_, &QTimer::timeout, this, [this] { refresh(); });
    refresh();
}

// Defined here, where both structs held by unique_ptr are complete types, which deleting them
// requires.
SorvelOnboardingView::~SorvelOnboardingView() = default;

// Creates the widget tree once. The header sits at the top and the card below takes the remaining
// height. Inside the card only the content scrolls, while the divider and footer stay in view. The
// texts are empty or provisional until the refresh that follows in the constructor.
void SorvelOnboardingView::build() {
    auto& c = *chrome_;
    auto* header = new Box(Axis::horizontal, Qt::AlignVCenter, 0);
    // In its 200 points the tagline takes a second line at a larger text size rather than being cut.
    auto* tagline =
        new Text(QStringLiteral("A LITTLE ROOM GOES A LONG WAY"),
                 {.size = 10, .weight = FontWeight::semibold, .color = SorvelPalette::inkMuted, .wraps = true});
    tagline->setFixedWidth(200);
    header->add(tagline);
    header->addSpacer(12);
    auto* counter = new Box(Axis::vertical, Qt::AlignLeft, 7);
    auto* counterLine = new Box(Axis::horizontal, Qt::AlignVCenter, 6);
    c.counter = new Text({}, {.size = 12, .weight = FontWeight::semibold, .color = SorvelPalette::violet});
    c.counterName = new Text({}, {.size = 12, .color = SorvelPalette::inkMuted});
    counterLine->add(c.counter);
    counterLine->add(new Text(QStringLiteral("\u00B7"), {.size = 12, .color = SorvelPalette::inkMuted}));
    counterLine->add(c.counterName);
    counterLine->addSpacer();
    counter->add(fillWidth(counterLine));
    // Starts at 0.125, which is one of eight steps, the same value refresh works out for the
    // welcome step.
    c.counterBar = new SorvelProgressBar(0.125, 6, SorvelPalette::violet);
    counter->add(fillWidth(c.counterBar));
    counter->setFixedWidth(300);
    c.counterBlock = counter;
    header->add(counter);
    header->addSpacer(12);
    header->add(
        fixedSize(new SorvelBrandLogo(SorvelBrandLogoStyle::wordmark, SorvelBrandContrast::automatic, true), 110, 36));
    header->padding(Edges{0, 38, 0, 38});
    add(fillWidth(header));

    auto* content = new Box(Axis::vertical, Qt::AlignLeft, 0);
    auto* heading = new Box(Axis::horizontal, Qt::AlignVCenter, 28);
    auto* texts = new Box(Axis::vertical, Qt::AlignLeft, 9);
    c.eyebrow =
        new Text({}, {.size = 11, .weight = FontWeight::semibold, .tracking = 1.5, .color = SorvelPalette::violet});
    c.title =
        new Text({}, {.size = 31, .weight = FontWeight::semibold, .tracking = -0.6, .wraps = true, .lineSpacing = 1});
    Accessibility::setHeader(c.title);
    // Lets Tab reach the title. Refresh and showEvent give it the focus on arrival at a step, and
    // from there Tab moves on into the page.
    c.title->setFocusPolicy(Qt::TabFocus);
    c.subtitle = new Text({}, {.size = 14, .color = SorvelPalette::inkMuted, .wraps = true, .lineSpacing = 4});
    texts->add(c.eyebrow);
    texts->add(c.title);
    texts->add(c.subtitle);
    texts->setMaximumWidth(600);
    heading->add(fillWidth(texts));
    // The view remembers whether the one-time welcome animation has finished. The mascot reads and
    // writes that flag through these two functions, so coming back to the welcome step can find it
    // already done.
    c.mascot = new SorvelMascotView(
        SorvelMascotPose::welcome, true, true,
        SorvelMascotView::OneShotCompletion{[this] { return welcomeAnimationComplete_; },
                                            [this](bool done) { welcomeAnimationComplete_ = done; }});
    heading->add(c.mascot);
    heading->padding(Edges{22, 42, 18, 42});
    content->add(fillWidth(heading));
    // The room a short page leaves is shared above and below it.
    content->addSpacer(0);
    // Only the current page takes room: a hidden page is left out of the column's layout.
    auto* stack = new Box(Axis::vertical, Qt::AlignLeft, 0);
    // Building the pages also fills pages_. Each page is added to the stack and to c.pages in the
    // same order, so an index into c.pages equals the raw value of its step.
    for (auto* page : buildOnboardingPages(*this, *pages_)) {
        stack->add(fillWidth(page));
        c.pages.push_back(page);
    }
    content->add(fillWidth(stack));
    // The consent block sits below the page stack and inside the scrolling content, so it scrolls
    // with the welcome page instead of taking room from the footer.
    content->add(fillWidth(buildConsent()));
    content->addSpacer(0);

    auto* card = new Box(Axis::vertical, Qt::AlignLeft, 0);
    scroll_ = new ScrollView(content);
    // The scroll view takes all the height the divider and footer leave, so a long page scrolls
    // and does not push the buttons out of the window.
    card->add(applyFrame(scroll_, {.maxWidth = infinity, .maxHeight = infinity}));
    auto* rule = new Box(Axis::horizontal, Qt::AlignLeft, 0);
    rule->background(SorvelPalette::divider);
    rule->setFixedHeight(1);
    Accessibility::setHidden(rule);
    card->add(fillWidth(rule));

    auto* footer = new Box(Axis::horizontal, Qt::AlignVCenter, 12);
    // The texts given to the two footer buttons are replaced by refreshFooter according to the
    // step.
    c.left = new SorvelLinkButton(QStringLiteral("Skip setup"));
    connect(c.left, &QAbstractButton::clicked, this, [this] { leftPressed(); });
    footer->add(c.left);
    footer->addSpacer();
    auto* trailing = new Box(Axis::vertical, Qt::AlignRight, 7);
    c.primary = new SorvelButton(QStringLiteral("Get started"), true);
    connect(c.primary, &QAbstractButton::clicked, this, [this] { primaryPressed(); });
    // Return presses the step's primary button while it shows and is enabled.
    KeyHandling::onKeyPress(this, Qt::Key_Return, [this] {
        // Return calls primaryPressed directly and so bypasses the button, which would ignore a
        // click while disabled. These tests restore that rule, and isVisible is also false while a
        // parent is hidden.
        if (!chrome_->primary->isVisible() || !chrome_->primary->isEnabled()) return false;
        primaryPressed();
        return true;
    });
    trailing->add(c.primary, Qt::AlignRight);
    c.hint = new Text({}, {.size = 11, .color = SorvelPalette::inkMuted, .alignment = Qt::AlignRight});
    trailing->add(c.hint, Qt::AlignRight);
    footer->add(trailing);
    footer->padding(Edges{16, 42, 16, 42});
    card->add(fillWidth(footer));
    card->background(SorvelPalette::card, Shape::rounded(24));
    card->border(SorvelPalette::line);
    auto* cardHolder = new Box(Axis::vertical, Qt::AlignLeft, 0);
    cardHolder->add(applyFrame(card, {.maxWidth = infinity, .maxHeight = infinity}));
    cardHolder->padding(Edges{0, 34, 28, 34});
    add(applyFrame(cardHolder, {.maxWidth = infinity, .maxHeight = infinity}));
    padding(Edges{30, 0, 0, 0});
    background(SorvelPalette::canvas);
}

// A staged status in the guide takes precedence over the measured one. If the stage says granted
// while the service reports not granted, the heading, pages and footer all show granted. Use this
// method and not the service's status directly, or parts of the view could disagree.
FullDiskAccessStatus SorvelOnboardingView::effectiveFullDiskAccess() const {
    return services_.guide->staging().fullDiskAccess.value_or(services_.fullDiskAccess.status.get());
}

// Collects what the heading and pages need to know about the guide's scan. The home scan is shared
// with the rest of the app, so its result or its stop may stem from a run the guide did not start;
// much of the work here is to tell those apart.
SorvelOnboardingScanFacts SorvelOnboardingView::scanFacts() const {
    const auto& home = services_.homeScan;
    const auto& guide = *services_.guide;
    SorvelOnboardingScanFacts facts;
    facts.launched = guide.scanLaunched();
    if (home.terminal->kind == HomeScanTerminalState::cancelled)
        facts.stop = SorvelOnboardingScanFacts::Stop::cancelled;
    if (home.terminal->kind == HomeScanTerminalState::failed) {
        facts.stop = SorvelOnboardingScanFacts::Stop::failed;
        facts.failure = home.terminal->message;
    }
    // If the guide has not launched a scan, a cancelled or failed state belongs to someone else's
    // run and is dropped. Only stop is cleared, so read failure only when stop is failed.
    if (!facts.launched) facts.stop = SorvelOnboardingScanFacts::Stop::none;
    // Only the guide's own run counts: one that completed after its start, or one it saw stop with what it kept.
    const bool stopped = facts.stop != SorvelOnboardingScanFacts::Stop::none && !home.scanning.get();
    // A result is needed in either case. A scan cancelled halfway that kept a result gives own =
    // true, and its partial findings are shown. One that was cancelled with no result gives false,
    // as does an older result when the guide has launched nothing.
    const bool own = home.result->has_value() && (guide.ownScanCompleted() || stopped);
    facts.finished = own;
    std::vector<SorvelOnboardingFindings::Extra> extra = services_.extraFindings;
    // Mac-wide junk is added only if the person wants it included and the check has finished. The
    // total must be at least 1 byte, so an empty check adds no row of zero size.
    if (scanSystemJunk_.get() && services_.systemJunk.checked.get()) {
        const auto total = services_.systemJunk.totalBytes(services_.systemJunk.items.get());
        if (total >= 1) extra.push_back({"Mac-wide caches & leftovers", total});
    }
    // Without an own result the findings are made from the extra entries alone, never from a
    // result that belongs to another run.
    facts.findings = SorvelOnboardingFindings::make(own ? home.result.get() : std::nullopt, extra);
    // own implies that a result is present, so testing it first makes the dereference valid.
    facts.protectedSkips = own && !(*home.result)->protectedSkips.empty();
    facts.fullDiskAccess = effectiveFullDiskAccess();
    return facts;
}

// Brings the whole view in line with the current state. It can be called at any time after build
// and often is: on each observed change and each tick of the timer. It therefore has to be
// repeatable, and work that belongs to a change of step is guarded by shownStep_.
void SorvelOnboardingView::refresh() {
    auto& c = *chrome_;
    const auto step = services_.guide->page.get();
    // Taken once and used for both the heading and the pages, so the two cannot describe different
    // moments of a scan.
    const auto facts = scanFacts();
    c.counter->setText(qs(onboardingCounterText(step)));
    c.counterName->setText(qs(progressName(step)));
    // Raw values start at 0, hence the + 1. With eight steps the welcome page gives 1 / 8 = 0.125
    // and the results page gives 8 / 8, a full bar.
    c.counterBar->setFraction(double(rawValue(step) + 1) / double(SorvelOnboardingSteps::allCases.size()));
    Accessibility::setLabel(c.counterBlock, qs(onboardingCounterAccessibility(step)));
    const auto heading = onboardingHeading(step, facts);
    c.eyebrow->setText(qs(heading.eyebrow));
    c.title->setText(qs(heading.title));
    c.subtitle->setText(qs(heading.subtitle));
    const bool welcome = step == Step::welcome;
    // A height of 0 means that the view has no size yet, and it is not treated as compact. At a
    // height of 750 the welcome step keeps its 44 point title and 260 point mascot, as 750 is not
    // below 690, while other steps turn compact with 27 and 118, as 750 is below 820.
    const bool compact = height() > 0 && height() < (welcome ? 690 : 820);
    auto titleStyle = c.title->style();
    titleStyle.size = welcome ? (compact ? 36 : 44) : (compact ? 27 : 31);
    titleStyle.tracking = welcome ? -1 : -0.6;
    c.title->setStyle(titleStyle);
    const int mascot = welcome ? (compact ? 210 : 260) : (compact ? 118 : 150);
    c.mascot->setFixedSize(mascot, mascot);
    c.mascot->setPose(step == Step::scanning  ? SorvelMascotPose::searchFiles
                      : step == Step::results ? SorvelMascotPose::reviewFiles
                                              : SorvelMascotPose::welcome);
    for (std::size_t i = 0; i < c.pages.size(); ++i) c.pages[i]->setVisible(int(i) == rawValue(step));
    if (shownStep_ != step) {
        // A new step starts at the top of its page, with the heading in focus and reported as the open screen.
        shownStep_ = step;
        scroll_->verticalScrollBar()->setValue(0);
        // A hidden view does not take the focus here; showEvent sets it once the view appears.
        if (isVisible()) c.title->setFocus(Qt::OtherFocusReason);
        if (screen_)
            if (auto feature = sorvelFeature(onboardingFeature(step))) screen_->setFeature(*feature);
    }
    if (step == Step::scanning) {
        // The timer is started only when idle. QTimer::start restarts a running interval, so with
        // frequent scan updates an unguarded call would keep pushing the next tick away.
        if (!ticker_->isActive()) ticker_->start();
    } else {
        ticker_->stop();
    }
    // The consent block shows on the welcome step alone, and only with telemetry present and
    // configured.
    consent_->setVisible(welcome && services_.telemetry && services_.telemetry->analyticsConfigured.get());
    // The switch follows the stored value, so a consent changed elsewhere appears here too.
    consentSwitch_->setOn(shareUsageAnalytics_.get());
    refreshOnboardingPages(*pages_, {.guide = *services_.guide,
                                     .homeScan = services_.homeScan,
                                     .cleanupBusy = services_.cleanup.busy.get(),
                                     .scanSystemJunk = scanSystemJunk_.get(),
                                     .fullDiskAccess = effectiveFullDiskAccess(),
                                     .helperStatus = services_.adminHelper.status.get(),
                                     .facts = facts});
    refreshFooter();
}

// Builds the analytics switch with its explanation and sets consentSwitch_ and consent_. Refresh
// uses both without a test, so this has to run as part of build.
QWidget* SorvelOnboardingView::buildConsent() {
    auto* block = new Box(Axis::vertical, Qt::AlignLeft, 7);
    consentSwitch_ = new SorvelSwitchToggle(QStringLiteral("Share usage analytics"), SorvelPalette::violet);
    consentSwitch_->label()->setStyle({.size = 12, .weight = FontWeight::medium});
    // A change by the person applies the analytics consent at once and keeps the stored crash-report consent.
    connect(consentSwitch_, &QAbstractButton::clicked, this, [this](bool on) {
        if (!services_.telemetry) return;
        auto& telemetry = *services_.telemetry;
        // setConsent takes both consents together, so the stored crash setting is read back and
        // passed along unchanged. Leaving it out of this call or passing a constant would alter a
        // choice the person did not touch.
        telemetry.setConsent(on, TelemetryConsent::crashDiagnosticsAllowed(telemetry.defaults()));
    });
    block->add(consentSwitch_);
    block->add(new Text(QStringLiteral("Anonymous usage analytics is on by default. It shares which features are used "
                                       "and whether tasks succeed, with a random install identifier and basic app, "
                                       "macOS, Mac model and display details. It never includes file names, paths, "
                                       "file contents, search text or your list of apps. Turn it off here or any "
                                       "time in Settings."),
                        {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true}));
    block->padding(Edges{14, 42, 14, 42});
    consent_ = block;
    return block;
}

// Gathers the facts the footer depends on and lets onboardingFooter decide texts and enabled
// states. Rules about buttons belong in that function; this one only copies its answer into the
// widgets.
void SorvelOnboardingView::refreshFooter() {
    auto& c = *chrome_;
    const auto& home = services_.homeScan;
    const auto& guide = *services_.guide;
    const auto footer = onboardingFooter({
        .step = guide.page.get(),
        .goalStored = guide.storedGoal().has_value(),
        .painsStored = !guide.storedPains().empty(),
        .scanLaunched = guide.scanLaunched(),
        .canStartFirstScan = guide.canStartFirstScan(),
        .cleanupBusy = services_.cleanup.busy.get(),
        .scanning = home.scanning.get(),
        .cancellationRequested = home.cancellationRequested.get(),
        .fullDiskAccessGranted = effectiveFullDiskAccess() == FullDiskAccessStatus::granted,
        .helperOn = services_.adminHelper.status->kind == SorvelAdminHelper::Status::Kind::on,
        .hasResult = home.result->has_value(),
    });
    c.left->setText(qs(footer.leftText));
    c.left->setSymbol(footer.leftSymbol);
    c.left->setToolTip(qs(footer.leftTooltip));
    c.left->setEnabled(footer.leftEnabled);
    // The text may have changed its length, so the layout is told to ask for the button's size
    // again.
    c.left->updateGeometry();
    c.primary->setVisible(footer.primary.has_value());
    // With no primary action the button is hidden and keeps its old text, as the optional must not
    // be read when empty.
    if (footer.primary) c.primary->setText(qs(*footer.primary));
    c.primary->setEnabled(footer.primaryEnabled);
    c.primary->updateGeometry();
    c.hint->setText(qs(footer.hint));
}

// Carries out the main action of the current step. Both the button and the Return key end up here.
// Permissions starts the scan, results closes the guide through the same call as skipping, and
// scanning has no main action.
void SorvelOnboardingView::primaryPressed() {
    auto& guide = *services_.guide;
    switch (guide.page.get()) {
    case Step::permissions: guide.startFirstScan(); break;
    case Step::results: guide.skipSetup(); break;
    case Step::scanning: break;
    default:
        // A goal has to be chosen before moving on. The check is repeated here and does not rely
        // on the button's state alone.
        if (guide.page.get() == Step::goal && !guide.storedGoal()) return;
        // Moves to the next step, for example from goal, raw value 1, to pains, raw value 2. The
        // last three steps are handled above, so a following step exists and the optional can be
        // dereferenced.
        guide.go(*onboardingStep(rawValue(guide.page.get()) + 1));
    }
}

// Skips the setup on the welcome step, cancels the scan while scanning and goes back one step
// elsewhere. Returning early for welcome also keeps the subtraction below from asking for step -1.
void SorvelOnboardingView::leftPressed() {
    auto& guide = *services_.guide;
    const auto step = guide.page.get();
    if (step == Step::welcome) return guide.skipSetup();
    if (step == Step::scanning) return services_.homeScan.cancel();
    // From results it goes back to permissions. One step back would be raw value 7 - 1 = 6, the
    // scanning page, which has nothing to show once the scan is over.
    guide.go(step == Step::results ? Step::permissions : *onboardingStep(rawValue(step) - 1));
}

void SorvelOnboardingView::showEvent(QShowEvent* event) {
    Box::showEvent(event);
    // These calls run on the first showing only. Later showings, such as a window restored from
    // the Dock, must not report the guide as appearing again.
    if (!appeared_) {
        appeared_ = true;
        services_.guide->appear();
        services_.fullDiskAccess.reprobe();
        services_.adminHelper.refresh();
    }
    // Each showing starts at the current step's heading, a resumed step's included.
    if (!event->spontaneous()) chrome_->title->setFocus(Qt::OtherFocusReason);
}

// Tries to open the system settings and tells the guide whether that worked. The guide's observed
// values then change the card, so nothing is redrawn here.
void SorvelOnboardingView::openAccessSettings() {
    services_.track("onboarding_access", "access_settings");
    services_.guide->accessSettingsTried(services_.openAccessSettings());
}

void SorvelOnboardingView::declineFullDiskAccess() { services_.guide->declineAccess(); }

void SorvelOnboardingView::reopenForFullDiskAccess() {
    services_.track("onboarding_access", "access_settings");
    // The resume point has to be stored before the relaunch, which ends this process. The new one
    // can then open on the permissions step and not at the start.
    services_.guide->rememberResumeAtAccess();
    services_.relaunch();
}

void SorvelOnboardingView::turnOnAdminHelper() { services_.guide->turnOnHelper(); }

void SorvelOnboardingView::openLoginItemsSettings() { services_.guide->openHelperApproval(); }

void SorvelOnboardingView::declineAdminHelper() { services_.guide->declineHelper(); }

// The mode is kept by the home scan and not by the guide, so a choice made here holds for the home
// screen too. scanMode is observed, and its change updates the cards.
void SorvelOnboardingView::setScanMode(JunkScanMode mode) { services_.homeScan.setScanMode(mode); }

// Writes the stored preference; the observer on its value then refreshes the checkbox and the
// findings.
void SorvelOnboardingView::setScanSystemJunk(bool on) { scanSystemJunk_.set(on); }

}  // namespace sorvel
