/*
 * Draws the Home hero from the presenter's state and describes the same state as a comparable key.
 * The constructor stacks the texts, action bar, progress section and notices in one column and, on
 * a wide screen, puts the mascot beside it. The column is not updated in place: `keyOf` collects
 * the values it depends on, so a caller can compare keys and build a new card when they differ.
 * `setMotion` is the exception, changing the mascot of an existing card.
 */
#include "SorvelApp/Home/Scan/HomeHeroCard.h"

#include "SorvelApp/Home/Logic/Common/HomeHeroText.h"
#include "SorvelApp/DesignSystem/SorvelEyebrow.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelScanIndicators.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Logic/Common/HomeScanProgress.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtWidgets/QGraphicsOpacityEffect>

#include <cmath>
#include <tuple>

namespace sorvel {

namespace {

// The mascot moves while the app is active, motion is not paused and no stop has been requested.
// The constructor and `setMotion` share this test so that a new card and an updated one agree.
bool mascotActive(const HomePresenter& presenter) {
    const HomeFacts& facts = presenter.facts();
    return facts.isActive && !presenter.motionPaused() && !facts.cancellationRequested;
}

QWidget* activityRow(const std::string& text, bool active) {
    auto* dot = new SorvelActivityDot(active);
    // The middle is cut out when the status is too long, which keeps both its beginning and its
    // end readable.
    auto* label = new Text(qs(text), {.size = 11, .truncates = true, .truncationMode = Qt::ElideMiddle});
    auto* row = HStack(Qt::AlignVCenter, 10, {dot, fillWidth(label)});
    row->padding(12)->background(SorvelPalette::fill, Shape::rounded(12));
    return row;
}

// The strip of a running scan: its stage, progress and entries, then the waiting clock.
QWidget* scanStrip(const HomePresenter& presenter, double now) {
    const HomeFacts& facts = presenter.facts();
    const bool stopping = facts.cancellationRequested;
    auto* bar = new SorvelProgressBar(facts.stageProgress.fraction(), 6, SorvelPalette::violet);
    // The bar is hidden from screen readers because the strip as a whole carries the stage as its
    // label and the progress value as its hint, set below.
    Accessibility::setHidden(bar);
    auto* entries = new Text(qs(HomeScanProgress::entriesLine(facts)), {.size = 11});
    // The line keeps its place when there is nothing to count yet.
    auto* fade = new QGraphicsOpacityEffect(entries);
    fade->setOpacity(HomeScanProgress::entriesVisible(facts) ? 1.0 : 0.0);
    entries->setGraphicsEffect(fade);
    // The dot stops as soon as a stop is requested, even though the scan may still be winding
    // down.
    auto* dot = new SorvelActivityDot(facts.isActive && !stopping);
    auto* strip =
        VStack(Qt::AlignLeft, 8,
               {HStack(Qt::AlignVCenter, 10, {dot, new Text(qs(HomeScanProgress::stripLabel(facts)), {.size = 11})}),
                fillWidth(bar), entries});
    strip->padding(12)->background(SorvelPalette::fill, Shape::rounded(12));
    strip->setObjectName(QStringLiteral("home-scan-strip"));
    strip->setToolTip(qs(facts.progress));
    Accessibility::setLabel(strip, qs(HomeScanProgress::stripLabel(facts)));
    Accessibility::setHint(strip, qs(HomeScanProgress::stripAccessibilityValue(facts)));
    // The clock is worked out from the `now` passed in, not from a timer of its own, so the times
    // stay as they are until a card is built with a later `now`.
    const auto [waiting, elapsed] = HomeScanProgress::waitingClock(facts, now);
    const TextStyle muted{.size = 10, .color = SorvelPalette::inkMuted};
    auto* clock = new SymbolView("clock", 10, SorvelPalette::inkMuted);
    Accessibility::setHidden(clock);
    auto* clockRow =
        HStack(Qt::AlignVCenter, 6, {clock, new Text(qs(waiting), muted), Spacer{4}, new Text(qs(elapsed), muted)});
    return VStack(Qt::AlignLeft, 8, {fillWidth(strip), fillWidth(clockRow)});
}

// The progress of a running scan or cleanup, when one runs.
QWidget* progressSection(const HomePresenter& presenter, const HomeActions& actions, double now) {
    const HomeFacts& facts = presenter.facts();
    // A running scan takes precedence over the cleaning state. `keyOf` tests the two in the same
    // order, and the orders must stay alike for a key to describe the section that is drawn.
    if (facts.scanning) return scanStrip(presenter, now);
    // With neither a scan nor a cleanup there is no section, which the null pointer tells the
    // caller.
    if (presenter.presentationState() != HomePresentationState::cleaning) return nullptr;
    auto* section =
        VStack(Qt::AlignLeft, 8,
               {fillWidth(activityRow(facts.cleanupStatus, facts.isActive && !facts.cancellationRequested))});
    if (const auto details = HomeScanProgress::progressDetails(facts.cleanupFileActivity); !details.empty()) {
        section->add(HomeControls::text("Progress details", 11, false, false));
        section->add(new Text(qs(details), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true}));
    }
    // The button stays in place when the cleanup cannot be cancelled; `canCancelCleanup` just
    // decides whether it is enabled.
    section->add(HomeControls::button(
        HomeButton{"Stop cleanup", HomeCommand::stopCleanup, false, facts.canCancelCleanup, true}, actions));
    section->add(
        HomeControls::text("Stops before subsequent items. Files already deleted cannot be restored.", 11, true));
    // The bar appears once there is progress to measure. Until then the activity row alone shows
    // that work is under way.
    if (facts.cleanupProgress) {
        const double fraction = HomeHeroText(presenter).cleanupFraction();
        auto* bar = new SorvelProgressBar(fraction, 6, SorvelPalette::violet);
        Accessibility::setLabel(bar, QStringLiteral("Cleanup progress"));
        // The fraction is rounded to a whole percentage for the spoken hint: 0.426 becomes "43
        // percent".
        Accessibility::setHint(bar, QString::number(std::lround(fraction * 100)) + QStringLiteral(" percent"));
        section->add(fillWidth(bar));
    }
    return section;
}

}  // namespace

// Gathers the values the constructor would draw for the same arguments. A value newly shown by the
// constructor needs a field here too, otherwise two different cards could have equal keys.
// `motionPaused()` has no field, since it concerns the mascot alone and `setMotion` applies it.
HomeHeroCard::Key HomeHeroCard::keyOf(const HomePresenter& presenter, bool wide, double now) {
    const HomeHeroText heroText(presenter);
    const HomeFacts& facts = presenter.facts();
    Key key{
        .eyebrow = heroText.heroEyebrow(),
        .title = heroText.heroTitle(),
        .subtitle = heroText.heroSubtitle(),
        .actionBar = heroText.actionBar(),
        .stoppedNote = heroText.showsStoppedScanNote(),
        .reviewEnabled = !presenter.isWorking() && !facts.needsRescan,
        .history = heroText.historyLine(),
        .scanning = facts.scanning,
        .hasResult = facts.result.has_value(),
        .resultNotices = facts.result ? heroText.resultNotices() : std::vector<HomeNotice>{},
        .closingNotices = heroText.closingNotices(),
        .wide = wide,
    };
    // The strip's fields are filled during a scan and keep their defaults otherwise, so leftover
    // progress values cannot make an idle card look changed.
    if (facts.scanning) {
        key.scanDot = facts.isActive && !facts.cancellationRequested;
        key.entriesVisible = HomeScanProgress::entriesVisible(facts);
        key.stageFraction = facts.stageProgress.fraction();
        key.entries = HomeScanProgress::entriesLine(facts);
        key.stripLabel = HomeScanProgress::stripLabel(facts);
        key.progress = facts.progress;
        key.stripValue = HomeScanProgress::stripAccessibilityValue(facts);
        // `now` is used here and nowhere else in the key, so the passing of time alone gives a new
        // key during a scan but not at rest.
        std::tie(key.waiting, key.elapsed) = HomeScanProgress::waitingClock(facts, now);
    } else if (presenter.presentationState() == HomePresentationState::cleaning) {
        key.cleaning = true;
        key.cleanupDot = facts.isActive && !facts.cancellationRequested;
        key.canCancel = facts.canCancelCleanup;
        key.cleanupStatus = facts.cleanupStatus;
        key.details = HomeScanProgress::progressDetails(facts.cleanupFileActivity);
        // The fraction stays empty without progress, which sets "no bar yet" apart from a bar at
        // 0.
        if (facts.cleanupProgress) key.cleanupFraction = heroText.cleanupFraction();
    }
    // A narrow card has no mascot, so its pose keeps the default and a change of pose does not
    // alter the key.
    if (wide) key.pose = presenter.mascotPose();
    return key;
}

HomeHeroCard::HomeHeroCard(const HomePresenter& presenter, const HomeActions& actions, bool wide, double now,
                           QWidget* parent)
    : Box(Axis::horizontal, Qt::AlignVCenter, 28, parent) {
    const HomeHeroText heroText(presenter);
    setObjectName(QStringLiteral("home-hero"));
    const HomeFacts& facts = presenter.facts();
    auto* column = VStack(Qt::AlignLeft, 15, {});
    column->add(new SorvelEyebrow(qs(heroText.heroEyebrow()), SorvelPalette::violet));
    auto* headline = new Text(qs(heroText.heroTitle()),
                              {.size = 34, .weight = FontWeight::semibold, .tracking = -0.9, .wraps = true});
    headline->setObjectName(QStringLiteral("home-hero-title"));
    Accessibility::setHeader(headline);
    column->add(headline);
    column->add(new Text(qs(heroText.heroSubtitle()), {.size = 14, .color = SorvelPalette::inkMuted, .wraps = true}));
    column->add(HomeControls::actionBar(heroText.actionBar(), actions));

    if (heroText.showsStoppedScanNote()) {
        column->add(HomeControls::text("Completed categories are ready to review. Other requested locations may be "
                                       "unfinished. Nothing has been deleted.",
                                       12, true));
        // The last argument is the same condition as `reviewEnabled` in `keyOf`. Change both
        // together, or the button could go stale behind an equal key.
        column->add(HomeControls::actionButton(HomeButton{"Review completed categories", HomeCommand::reviewFiles, true,
                                                          !presenter.isWorking() && !facts.needsRescan},
                                               actions));
    }
    if (const auto history = heroText.historyLine()) column->add(HomeControls::text(*history, 10, true));
    column->add(progressSection(presenter, actions, now));
    if (facts.result) {
        for (const auto& notice : heroText.resultNotices()) column->add(HomeControls::notice(notice, actions));
        column->add(HomeControls::button(HomeButton{"What was checked", HomeCommand::openCoverage, false, true, true},
                                         actions));
    }
    for (const auto& notice : heroText.closingNotices()) column->add(HomeControls::notice(notice, actions));

    showsMascot_ = wide;
    // The narrow card ends here with the column over its full width. `mascot_` stays null, which
    // is what `setMotion` checks.
    if (!wide) {
        add(fillWidth(column));
        return;
    }
    // Beside the mascot the column is held between 300 and 520, so long texts wrap instead of
    // pushing the 230 wide mascot away.
    column->setMinimumWidth(300);
    column->setMaximumWidth(520);
    add(column);
    mascot_ = new SorvelMascotView(presenter.mascotPose(), mascotActive(presenter), facts.isActive);
    mascot_->setFixedSize(230, 230);
    Accessibility::setHidden(mascot_);
    add(mascot_);
    // The spacer takes up the width that is left, keeping the mascot next to the column rather
    // than at the far edge.
    addSpacer();
}

// Applies changed activity to the mascot in place, sparing a rebuild of the card. It does nothing
// on a narrow card.
void HomeHeroCard::setMotion(const HomePresenter& presenter) {
    if (mascot_ == nullptr) return;
    mascot_->setActive(mascotActive(presenter));
    mascot_->setShownByOwner(presenter.facts().isActive);
}

}  // namespace sorvel
