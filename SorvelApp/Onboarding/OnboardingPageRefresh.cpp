/*
 * Carries the state of the guide, the Home scan and the permissions over to widgets that already
 * exist. One call goes through the pages in turn: answers and plan, preferences, permissions,
 * scanning, results. What a permission card or the results page should say is worked out by
 * onboardingAccessCard, onboardingHelperCard and onboardingResults; the code here turns their
 * answers into text, colour and visibility. Answers, chips and chart rows are matched by position,
 * so the order in which the pages built them must agree with the order used here.
 */
#include "SorvelApp/Onboarding/OnboardingPageRefresh.h"

#include "SorvelApp/Onboarding/Logic/SorvelOnboardingGuide.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelScanIndicators.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Logic/Scan/HomeJunkScanController.h"
#include "SorvelApp/Onboarding/SorvelOnboardingComponents.h"
#include "SorvelApp/Onboarding/SorvelOnboardingPages.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "platform/SharedFormatters.h"

#include <QtCore/QLocale>
#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {

// The result feeds the helper card and also serves as the index of the chip to show, so one
// mapping keeps the two in agreement.
SorvelOnboardingHelperFacts::Status helperKind(SorvelAdminHelper::Status::Kind kind) {
    using Status = SorvelOnboardingHelperFacts::Status;
    switch (kind) {
    case SorvelAdminHelper::Status::Kind::unavailable: return Status::unavailable;
    case SorvelAdminHelper::Status::Kind::off: return Status::off;
    case SorvelAdminHelper::Status::Kind::awaitingApproval: return Status::awaitingApproval;
    case SorvelAdminHelper::Status::Kind::on: return Status::on;
    }
    // Reached only by a kind that has no case above; it is then treated as switched off.
    return Status::off;
}

// Text and kind must both match. The text is compared literally, so rewording a button in the
// presenter without changing the literal used here leaves that button hidden.
bool hasButton(const std::vector<SorvelOnboardingButton>& buttons, std::string_view text,
               SorvelOnboardingButton::Kind kind) {
    return std::any_of(buttons.begin(), buttons.end(), [&](const auto& b) { return b.text == text && b.kind == kind; });
}

// A requested cancellation takes precedence over any time estimate. Otherwise the elapsed time is
// cut to whole units and kept from going negative: a start at 100.0 read at 98.0 gives 0, not -2.
// When no scan is running it is 0 as well.
std::string elapsedStatus(const HomeJunkScanController& home, double now) {
    if (home.cancellationRequested.get()) return "Waiting for macOS file access to return\u2026";
    const auto elapsed = home.scanning.get() ? std::max<std::int64_t>(0, std::int64_t(now - home.scanStartedAt())) : 0;
    return home.timeEstimate->lines(home.stageProgress->filesChecked, elapsed, now);
}

}  // namespace

void refreshOnboardingPages(SorvelOnboardingPages& p, const OnboardingPageState& state) {
    const auto& guide = state.guide;
    const auto& home = state.homeScan;
    const auto& facts = state.facts;
    const auto goal = guide.storedGoal();
    const auto pains = guide.storedPains();
    // With no stored goal the optional equals none of the values, so every goal card ends up
    // unselected.
    for (std::size_t i = 0; i < p.goals.size(); ++i)
        p.goals[i]->setSelected(goal == SorvelOnboardingGoals::allCases[i]);
    for (std::size_t i = 0; i < p.pains.size(); ++i)
        p.pains[i]->setSelected(pains.contains(SorvelOnboardingPains::allCases[i]));
    p.plan->setRows(onboardingPlan(goal, pains));

    // Preferences
    const bool locked = home.scanning.get() || state.cleanupBusy;
    // Position 0 stands for the quick scan and any other position for the deep one. A running scan
    // or a busy cleanup disables the choice but still shows which mode is selected.
    for (std::size_t i = 0; i < p.modes.size(); ++i) {
        auto& mode = p.modes[i];
        const bool selected = home.scanMode.get() == (i == 0 ? JunkScanMode::quick : JunkScanMode::deep);
        mode.radio->setName(selected ? "largecircle.fill.circle" : "circle");
        mode.radio->setColor(selected ? SorvelPalette::violet : SorvelPalette::lavenderLine);
        mode.card->background(selected ? SorvelPalette::violetTint.withOpacity(0.55) : SorvelPalette::card,
                              Shape::rounded(14));
        mode.card->border(selected ? SorvelPalette::violet : SorvelPalette::line, selected ? 1.5 : 1.0);
        // Qt ignores setChecked on a button that is not checkable, so this has to come first.
        mode.button->setCheckable(true);
        mode.button->setChecked(selected);
        mode.button->setEnabled(!locked);
        // A mode may have been built without a pill. Where there is one, it appears only when a
        // goal is stored and that goal suggests a full scan.
        if (mode.pill) mode.pill->setVisible(goal && suggestsFullScan(*goal));
    }
    p.systemJunk->setChecked(state.scanSystemJunk);

    // Permissions
    const auto access = state.fullDiskAccess;
    const auto card = onboardingAccessCard({.granted = access == FullDiskAccessStatus::granted,
                                            .attempted = guide.accessAttempted.get(),
                                            .settingsOpened = guide.accessSettingsOpened.get(),
                                            .declined = guide.accessDeclined.get(),
                                            .busy = locked});
    // Chip 0 is for granted and 1 for not granted; any other status falls to chip 2, so an
    // undetermined answer is not presented as a refusal.
    p.accessChip->show(access == FullDiskAccessStatus::granted      ? 0
                       : access == FullDiskAccessStatus::notGranted ? 1
                                                                    : 2);
    p.accessCard->setHeadline(qs(card.headline));
    p.accessCard->setBulletsShown(!card.bullets.empty());
    p.accessSteps->setVisible(card.steps);
    p.accessNote->setNote(card.note);
    p.accessExplanation->setVisible(card.explanation);
    using Kind = SorvelOnboardingButton::Kind;
    // The steps and these two buttons hang on the same flag, so the instructions and the means to
    // follow them come and go together.
    p.reopen->setVisible(card.steps);
    p.reopen->setEnabled(!locked);
    p.openAgain->setVisible(card.steps);
    // The same button exists in two styles, both built up front. The card's list names the style
    // it wants, and the other one stays hidden.
    p.accessTurnOnPrimary->setVisible(hasButton(card.buttons, "Turn on", Kind::primaryPill));
    p.accessTurnOnSecondary->setVisible(hasButton(card.buttons, "Turn on", Kind::secondaryPill));
    p.accessNotNow->setVisible(hasButton(card.buttons, "Not now", Kind::link));

    const auto& status = state.helperStatus;
    const auto helper = onboardingHelperCard({.status = helperKind(status.kind),
                                              .reason = status.reason,
                                              .message = guide.helperMessage.get(),
                                              .declined = guide.helperDeclined.get()});
    // The index is the numeric value of the enumerator, so reordering
    // SorvelOnboardingHelperFacts::Status also means reordering the chips.
    p.helperChip->show(std::size_t(helperKind(status.kind)));
    p.helperNote->setNote(helper.note);
    p.helperTurnOnPrimary->setVisible(hasButton(helper.buttons, "Turn on", Kind::primaryPill));
    p.helperTurnOnSecondary->setVisible(hasButton(helper.buttons, "Turn on", Kind::secondaryPill));
    p.helperNotNow->setVisible(hasButton(helper.buttons, "Not now", Kind::link));
    p.helperOpenSettings->setVisible(hasButton(helper.buttons, "Open System Settings", Kind::primaryPill));

    // Scanning
    const auto& stage = home.stageProgress.get();
    const bool cancelling = home.cancellationRequested.get();
    p.dot->setActive(home.scanning.get() && !cancelling);
    // Cancelling is tested first because the scan can still be running while it stops. With
    // neither flag set, the scan has ended and the page shows the closing text.
    p.stageLabel->setText(cancelling            ? QStringLiteral("Stopping the scan\u2026")
                          : home.scanning.get() ? qs(stage.label())
                                                : QStringLiteral("Wrapping up\u2026"));
    // Clamped before rounding so the text stays within 0 and 100: 0.456 reads as 46%, and 1.2
    // would read as 100%.
    const long percent = std::lround(std::clamp(stage.reached, 0.0, 1.0) * 100);
    p.percent->setText(QString::number(percent) + QStringLiteral("%"));
    // The bar never drops below 3% so that a sliver shows from the start, even while the text
    // beside it still says 0%.
    p.scanBar->setFraction(std::max(stage.reached, 0.03));
    p.statusLine->setText(qs(elapsedStatus(home, home.clock().uptime())));
    p.progressCard->setToolTip(qs(home.progress.get()));
    Accessibility::setLabel(p.progressCard, cancelling ? QStringLiteral("Stopping the scan") : qs(stage.label()));
    p.progressCard->setAccessibleDescription(QString::number(percent) + QStringLiteral(" percent, ") +
                                             QLocale().toString(qlonglong(stage.filesChecked)) +
                                             QStringLiteral(" files checked"));
    p.modeDescription->setText(qs(home.scanMode.get() == JunkScanMode::deep
                                      ? SorvelOnboardingTexts::fullScanDescription
                                      : SorvelOnboardingTexts::quickScanDescription));

    // Results
    const auto results = onboardingResults(facts);
    p.chart->setVisible(results.chart);
    const auto& rows = facts.findings.rows;
    // Bars are scaled to the first row, which relies on the findings being sorted largest first.
    // With rows of 400 and 100 bytes the fractions are 1.0 and 0.25. The floor of 1 avoids
    // dividing by zero.
    const double largest = std::max<double>(1, rows.empty() ? 1 : double(rows.front().bytes));
    for (std::size_t i = 0; i < p.chartRows.size(); ++i) {
        auto& row = p.chartRows[i];
        // Surplus widgets are hidden and skipped before rows[i] is read, as that index would be
        // out of range. Findings beyond the number of chart rows are not drawn.
        row.row->setVisible(i < rows.size());
        if (i >= rows.size()) continue;
        row.title->setText(qs(rows[i].title));
        row.size->setText(qs(byteCountText(rows[i].bytes)));
        row.bar->setFraction(double(rows[i].bytes) / largest);
        row.row->setAccessibleName(qs(rows[i].title + ", " + byteCountText(rows[i].bytes)));
    }
    // A slot without a note is handed an empty optional, which hides it and so clears a note left
    // from an earlier refresh.
    for (std::size_t i = 0; i < p.resultNotes.size(); ++i)
        p.resultNotes[i]->setNote(i < results.notes.size() ? std::optional(results.notes[i]) : std::nullopt);
}

}  // namespace sorvel
