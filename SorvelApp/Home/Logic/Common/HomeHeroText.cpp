// The hero's texts and notices, the action bar, and the lines of a running or stopped scan.
#include "SorvelApp/Home/Logic/Common/HomeHeroText.h"
#include "SorvelApp/Home/Logic/Common/HomeCardsText.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"

#include "platform/SharedFormatters.h"
#include "platform/SaturatingMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sorvel {

// The result alone decides this line, not the presentation state, so a kept result still names
// itself while the state is something else.
std::string HomeHeroText::heroEyebrow() const {
    if (!facts_.result) return "SMART SCAN";
    return facts_.result->unfinished ? "SCAN STOPPED · COMPLETED CATEGORIES RETAINED"
                                     : "SCAN COMPLETE · NOTHING DELETED BY SCANNING";
}

// States without a title of their own share the default one.
std::string HomeHeroText::heroTitle() const {
    switch (presenter_.presentationState()) {
    case HomePresentationState::empty:
        // Candidates can exist without being eligible for cleaning. The title then avoids saying
        // that nothing was found.
        return facts_.result && !facts_.result->candidates.empty() ? "Nothing to clean automatically"
                                                                   : "Nothing eligible in the places checked";
    case HomePresentationState::failure: return "This scan couldn’t finish";
    case HomePresentationState::cancelled: return "Scan cancelled";
    case HomePresentationState::cleaning: return "Permanently deleting your selection…";
    default: return "Ready to find some breathing room?";
    }
}

// The failure and cancelled texts each have two forms, because an unfinished result means that
// completed categories are still there to review.
std::string HomeHeroText::heroSubtitle() const {
    // False when there is no result, so the texts below promise kept categories only if some
    // result exists.
    const bool unfinished = facts_.result && facts_.result->unfinished;
    switch (presenter_.presentationState()) {
    case HomePresentationState::empty:
        // As the title: what the figures leave out (a folder's own blocks) is no finding.
        return !facts_.result || facts_.result->candidates.empty() || presenter_.foundBytes() < 1
                   ? "No temporary files were found in the places Sorvel checked."
                   : "What Sorvel found belongs to apps that should manage it themselves. You can look "
                     "through it below.";
    case HomePresentationState::failure:
        return unfinished ? "The scan stopped before finishing. Completed categories are retained for review; see What "
                            "was checked before choosing files. Nothing was removed."
                          : "Nothing was removed. Check the message below, then retry when you’re ready.";
    case HomePresentationState::cancelled:
        return unfinished ? "Completed categories are retained for review. The requested scan stopped before "
                            "finishing, and no files were changed."
                          : "No files were changed. You can start a new scan after the previous worker has fully "
                            "stopped.";
    case HomePresentationState::cleaning:
        return "Sorvel checks each item once more, and that its app is closed, before permanently deleting it.";
    default:
        return "Start with caches, logs and build files. Full scan also finds app data to manage. Explore large "
               "files, leftovers and duplicates in their own tools. Nothing is deleted until you confirm.";
    }
}

// All conditions are needed: the scan stopped early, it kept at least one candidate, and the
// screen is showing that stop. An unfinished result without candidates has nothing to point to.
bool HomeHeroText::showsStoppedScanNote() const {
    const HomePresentationState state = presenter_.presentationState();
    return facts_.result && facts_.result->unfinished && !facts_.result->candidates.empty() &&
           (state == HomePresentationState::cancelled || state == HomePresentationState::failure);
}

// Past totals appear only in the ready state. There historyTotalsLine has the last word on whether
// there is a line.
std::optional<std::string> HomeHeroText::historyLine() const {
    if (presenter_.presentationState() != HomePresentationState::ready) return std::nullopt;
    return historyTotalsLine(facts_.historyMoved, facts_.historyFreed);
}

// Chooses the buttons by presentation state, in the order they are returned. Selection and
// cleaning have none here.
std::vector<HomeButton> HomeHeroText::actionBar() const {
    const bool working = presenter_.isWorking();
    // Buttons made through this helper are disabled while the presenter is working; the ones built
    // directly below set their own rule.
    const auto button = [working](std::string title, HomeCommand command, bool primary) {
        return HomeButton{std::move(title), command, primary, !working};
    };
    switch (presenter_.presentationState()) {
    case HomePresentationState::ready: return {button("Start scan", HomeCommand::startScan, true)};
    case HomePresentationState::searching: {
        const bool stopping = facts_.cancellationRequested;
        // Built without the helper because its availability follows the cancel request, not the
        // working state. The first press sets it to "Cancelling…" and disables it, so the request
        // is not sent again.
        return {HomeButton{stopping ? "Cancelling…" : "Cancel scan", HomeCommand::cancelScan, false, !stopping}};
    }
    case HomePresentationState::results: {
        // The items the presenter would clean. Together with the two extras they decide whether a
        // clean button is offered at all.
        const auto& items = presenter_.quitItems();
        const HomeCleanupExtras& extras = facts_.extras;
        HomeButton review = button("Review details", HomeCommand::reviewFiles, true);
        // A result that is out of date blocks review, while "Scan again" stays available as the
        // way out.
        review.enabled = !working && !facts_.needsRescan;
        // Leftovers or Mac-wide items alone are enough for a clean button. Only when all three
        // sources are empty does review stay the main action.
        if (items.empty() && extras.leftoverCount == 0 && extras.macWideCount == 0) {
            return {review, button("Scan again", HomeCommand::startScan, false)};
        }
        // The title is made from the total size and the number of apps to quit, with the size
        // taken from HomeCardsText so that it matches the selection summary.
        HomeButton clean = button(presenter_.actionTitle(HomeCardsText(presenter_).selectedBytes(),
                                                         static_cast<std::int64_t>(presenter_.quitApps().size())),
                                  HomeCommand::clean, true);
        // Stricter than review: leftovers still loading or measuring, or a Mac-wide refresh with a
        // selection, would make the size and count in this button unreliable.
        clean.enabled = !working && !facts_.needsRescan && !extras.leftoversBusy && !extras.macWideBlocked;
        const std::int64_t count = HomeCardsText(presenter_).selectedCount();
        // With one location the hint begins "Permanently deletes 1 selected location."
        clean.hint = "Permanently deletes " + groupedNumber(count) +
                     (count == 1 ? " selected location" : " selected locations") + ". This can’t be undone.";
        // Clean takes over as the main action, so review gives up the emphasis it was created
        // with.
        review.primary = false;
        HomeButton again = button("Scan again", HomeCommand::startScan, false);
        again.link = true;
        return {clean, review, again};
    }
    case HomePresentationState::empty:
    case HomePresentationState::cancelled:
    case HomePresentationState::outcome: return {button("Scan again", HomeCommand::startScan, true)};
    case HomePresentationState::failure:
        // Built directly so that "About access" stays enabled whatever the working state.
        return {button("Try again", HomeCommand::startScan, true),
                HomeButton{"About access", HomeCommand::openFullDiskAccess, false, true}};
    case HomePresentationState::selection:
    case HomePresentationState::cleaning: return {};
    }
    // Reached only if the state matches no case. The switch has no default, which lets compilers
    // warn when a new state is not handled.
    return {};
}

// Progress goes by bytes when a byte total is known, and by items otherwise. With 250 of 1000
// bytes done it is 0.25, even if 9 of 10 items are finished. With neither total it stays 0, which
// also avoids dividing by zero.
double HomeHeroText::cleanupFraction() const {
    if (!facts_.cleanupProgress) return 0;
    const CleanupProgress& progress = *facts_.cleanupProgress;
    double fraction = 0;
    if (progress.bytesTotal >= 1) {
        fraction = static_cast<double>(progress.bytesDone) / static_cast<double>(progress.bytesTotal);
    } else if (progress.total >= 1) {
        fraction = static_cast<double>(progress.completed) / static_cast<double>(progress.total);
    }
    // The bytes done can pass the total that was expected: 1200 of 1000 would give 1.2 and is held
    // at 1.
    return std::clamp(fraction, 0.0, 1.0);
}

// Notices are added in the order they are shown: protected places, folders that changed, then
// places that could not be checked. The last has two forms, of which at most one appears.
std::vector<HomeNotice> HomeHeroText::resultNotices() const {
    std::vector<HomeNotice> notices;
    if (!facts_.result) return notices;
    const JunkScanResult& result = *facts_.result;
    if (!result.protectedSkips.empty()) {
        std::string text;
        // All skip notes go into one notice, separated by spaces, instead of one notice each.
        for (const auto& skip : result.protectedSkips) text += (text.empty() ? "" : " ") + skip.note();
        notices.push_back({text, "lock.shield", std::nullopt});
    }
    const auto& discovered = presenter_.discoveredCandidates();
    // One partly scanned candidate is enough, and several still give a single notice.
    if (std::any_of(discovered.begin(), discovered.end(),
                    [](const JunkCandidate* each) { return each->scanPartial; })) {
        notices.push_back(
            {"Some folders changed while Sorvel was checking them. Scan again to include them.", "info.circle", {}});
    }
    // Limited coverage takes precedence over plain issues, because its notice offers the access
    // button. The issue count is shown only when no location was limited.
    if (const std::int64_t limited = presenter_.limitedCoverageCount(); limited >= 1) {
        notices.push_back({"A few places couldn’t be checked. " + countedNoun(limited, "location", "locations") +
                               " needed permission or " + (limited == 1 ? "was" : "were") +
                               " unavailable, so these results cover only the places checked.",
                           "exclamationmark.triangle", HomeButton{"About access", HomeCommand::openFullDiskAccess}});
    } else if (!result.issues.empty()) {
        // The verb is part of the noun passed in, so one issue reads "1 place was skipped" and two
        // read "2 places were skipped".
        notices.push_back({countedNoun(static_cast<std::int64_t>(result.issues.size()), "place was", "places were") +
                               " skipped. See “What was checked” for details.",
                           "exclamationmark.triangle", std::nullopt});
    }
    return notices;
}

std::vector<HomeNotice> HomeHeroText::closingNotices() const {
    std::vector<HomeNotice> notices;
    // A stopped scan's kept categories are the hero's own subtitle: the controller's note would say it again.
    const bool heroSaysIt = facts_.terminal.kind == HomeScanTerminalState::cancelled && facts_.result &&
                            facts_.result->unfinished &&
                            presenter_.presentationState() == HomePresentationState::cancelled;
    if (facts_.message && !heroSaysIt) notices.push_back({*facts_.message, "info.circle", std::nullopt});
    // Independent of the message above, so both notices can appear together.
    if (facts_.needsRescan) {
        notices.push_back({"Files changed after this result. Scan again before choosing another cleanup action.",
                           "arrow.clockwise", std::nullopt});
    }
    return notices;
}

// Words for the scan's present step. The leftovers check comes first and hides whatever stage the
// junk scan last reported.
std::string HomeHeroText::stageLabel() const {
    if (facts_.checkingLeftovers) return "Checking leftovers from removed apps…";
    // The stage is optional and must be tested before the switch reads it.
    if (!facts_.stageProgress.stage) return "Preparing scan…";
    switch (*facts_.stageProgress.stage) {
    case ScanStage::applications: return "Identifying installed apps…";
    case ScanStage::discovery: return "Finding caches and logs…";
    case ScanStage::measuringJunk:
        // This single stage covers two kinds of work. The preview's active category tells them
        // apart, and without a preview the general text is used.
        return facts_.preview && facts_.preview->activeCategory == JunkCategory::developer
                   ? "Checking developer storage…"
                   : "Checking temporary files…";
    case ScanStage::measuringStorage: return "Checking app data…";
    }
    return "Preparing scan…";
}

std::string HomeHeroText::clockLine(double now) const {
    // Both times must be seconds on the same clock. Part seconds are dropped and a start later
    // than now gives 0, so the clock never shows a negative time. From 75.2 to 200.7 is 125.5,
    // which becomes 125.
    const auto seconds = static_cast<std::int64_t>(std::max(0.0, std::floor(now - facts_.scanStartedAt)));
    if (facts_.cancellationRequested) {
        // Room for the largest 64-bit count of seconds, whose minutes take 18 digits, plus the
        // text around it. snprintf would cut a longer text instead of writing past the end.
        char elapsed[48];
        // 125 seconds print as 2:05. Minutes do not roll over into hours, so 3725 seconds print as
        // 62:05.
        std::snprintf(elapsed, sizeof elapsed, " · %lld:%02lld elapsed", static_cast<long long>(seconds / 60),
                      static_cast<long long>(seconds % 60));
        return "Waiting for file access" + std::string(elapsed);
    }
    // The remaining wording is left to the estimate, which gets the number of files checked along
    // with both times.
    return facts_.timeEstimate.lines(facts_.stageProgress.filesChecked, seconds, now);
}

// This title, the note and the stage line all switch on the cancel request, since the scan goes on
// until its current check returns. They should change together, or the screen would contradict
// itself.
std::string HomeHeroText::scanningTitle() const {
    return facts_.cancellationRequested ? "Finishing the current check…" : "Looking around your Mac…";
}

std::string HomeHeroText::scanningNote() const {
    return facts_.cancellationRequested
               ? "Waiting for the current file check to finish. Your files have not been changed."
               : "You can keep working. Nothing is deleted while Sorvel looks.";
}

// The stage is hidden once a cancel is requested, so the line does not suggest that new work is
// starting.
std::string HomeHeroText::scanningStageLine() const {
    return facts_.cancellationRequested ? "Stopping the scan…" : stageLabel();
}

// Before the first preview this is an empty string, not a missing value, so a caller tests it with
// empty().
std::string HomeHeroText::partialCountsLine() const {
    if (!facts_.preview) return {};
    const JunkScanPreview& preview = *facts_.preview;
    return groupedNumber(preview.completedLocations) + " of " + groupedNumber(preview.totalLocations) +
           " temporary-file locations checked · " + homeBytes(preview.discoveredBytes()) + " found";
}

// Rows follow the order of allCases, not the order in which sizes came in, so a row keeps its
// place relative to the others as the scan goes on.
std::vector<std::pair<std::string, std::string>> HomeHeroText::partialCategoryRows() const {
    std::vector<std::pair<std::string, std::string>> rows;
    if (!facts_.preview) return rows;
    for (JunkCategory category : JunkCategories::allCases) {
        const auto found = facts_.preview->categoryBytes.find(category);
        // Categories with no entry or no bytes yet get no row.
        if (found != facts_.preview->categoryBytes.end() && found->second > 0) {
            rows.emplace_back(homeCategoryTitle(category), homeBytes(found->second));
        }
    }
    return rows;
}

// Reads the result of the part that is already complete while the scan still runs. The candidates
// are gone through once per scanned category, which keeps their order within each group.
std::vector<std::pair<JunkCategory, std::vector<HomeHeroText::FoundLocation>>> HomeHeroText::completedFindings() const {
    std::vector<std::pair<JunkCategory, std::vector<FoundLocation>>> groups;
    if (!facts_.preview || !facts_.preview->completedResult) return groups;
    const JunkScanResult& completed = *facts_.preview->completedResult;
    for (JunkCategory category : JunkCategories::allCases) {
        // Skips only categories that were not scanned. A scanned one without candidates still gets
        // a group with an empty list, which tells "looked and found nothing" from "not looked at".
        if (completed.scannedCategories.count(category) == 0) continue;
        std::vector<FoundLocation> found;
        for (const JunkCandidate& candidate : completed.candidates) {
            if (candidate.category != category) continue;
            // A reason that blocks cleaning is shown in place of the evidence, so the reader sees
            // why the location cannot be taken.
            found.push_back({candidate.url.lastPathComponent(), candidate.url.path,
                             homeBytes(candidate.bytes) + " · " + candidate.blockReason.value_or(candidate.evidence)});
        }
        groups.emplace_back(category, std::move(found));
    }
    return groups;
}

// Coverage lines come first and the issues follow as they are worded. Paths are given in full
// here, not through the presenter's displayPath as in the coverage sheet.
std::vector<std::string> HomeHeroText::completedCheckedPlaces() const {
    std::vector<std::string> lines;
    if (!facts_.preview || !facts_.preview->completedResult) return lines;
    const JunkScanResult& completed = *facts_.preview->completedResult;
    for (const ScanCoverage& entry : completed.coverage) lines.push_back(entry.url.path + " · " + entry.detail);
    lines.insert(lines.end(), completed.issues.begin(), completed.issues.end());
    return lines;
}

std::string HomeHeroText::kindsSentence() const {
    // The kinds list's own locations: developer storage and app data have cards of their own.
    const HomeJunkSummary& summary = presenter_.resultFigures().kindsSummary;
    std::string sentence = "What the scan found under Temporary files, kind by kind. " + homeBytes(summary.readyBytes) +
                           " is ready to clean now";
    // Without bytes that wait for an app to quit, the sentence ends here instead of offering zero
    // more.
    if (summary.quitBytes < 1) return sentence + ".";
    return sentence + ", and " + homeBytes(summary.quitBytes) + " more after quitting apps.";
}

}  // namespace sorvel
