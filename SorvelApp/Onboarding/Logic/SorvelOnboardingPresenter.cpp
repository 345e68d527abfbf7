/*
 * Builds what the first-run guide displays as plain return values from the facts passed in. It
 * starts no scan, stores nothing and keeps no state between calls, so the functions can be called
 * in any order. Scan facts feed the results heading and its notes, while the footer and the two
 * permission cards have fact structs of their own. Where several facts hold at once the first
 * matching test wins, so reordering tests changes what the user reads. An incomplete scan is
 * explained in one of two places: the subtitle when it left no result, a note when it left a
 * partial one.
 */
#include "SorvelApp/Onboarding/Logic/SorvelOnboardingPresenter.h"

#include "platform/SharedFormatters.h"

namespace sorvel {

namespace {
using Step = SorvelOnboardingStep;
using Button = SorvelOnboardingButton;

// Tests `finished` before the total, because a scan without a result also has a zero total and
// must not be called tidy. A partial result counts as finished, so a cancelled scan that kept 2048
// bytes still gets the "found" title.
std::string resultsTitle(const SorvelOnboardingScanFacts& scan) {
    if (!scan.finished) return "Your first scan didn\u2019t finish.";
    if (scan.findings.total < 1) return "Your Mac looks tidy in the places Sorvel checked.";
    return "Sorvel found " + byteCountText(scan.findings.total) + " you can review.";
}

// Follows the same first test as the title, so an unfinished scan pairs "didn't finish" with the
// reason from onboardingStopMessage.
std::string resultsSubtitle(const SorvelOnboardingScanFacts& scan) {
    if (!scan.finished) return onboardingStopMessage(scan);
    if (scan.findings.total == 0) return "Nothing was deleted. You can scan again from Home any time.";
    // The total is known to be nonzero here, so no ready bytes means that everything found still
    // needs a look. A total of 2048 with readyBytes 0 lands here and names no amount.
    if (scan.findings.readyBytes < 1)
        return "Nothing has been deleted. On Home you can see every item and choose what goes.";
    return byteCountText(scan.findings.readyBytes) +
           " of it is ready to clean now; the rest needs a quick look first. Nothing has been deleted.";
}
}  // namespace

// An explicit cancel or failure decides the text first; `launched` matters only when no stop was
// recorded.
std::string onboardingStopMessage(const SorvelOnboardingScanFacts& scan) {
    switch (scan.stop) {
    case SorvelOnboardingScanFacts::Stop::cancelled:
        return "You stopped the scan before it finished. No files were changed. Scan again from Home whenever you "
               "like.";
    case SorvelOnboardingScanFacts::Stop::failed:
        // The failure text goes in unchanged between two fixed sentences, so it has to bring its
        // own closing punctuation.
        return "The scan stopped: " + scan.failure + " No files were changed. You can try again from Home.";
    case SorvelOnboardingScanFacts::Stop::none: break;
    }
    // With no recorded stop, `launched` separates a scan that began and ended without a result
    // from a start that was refused.
    if (scan.launched)
        return "The scan stopped before it finished. No files were changed. You can scan again from Home.";
    return "The scan couldn\u2019t start because Sorvel was busy. No files were changed. You can scan from Home.";
}

// The scan facts are read for the results step alone; for the other steps a default-constructed
// value gives the same heading.
SorvelOnboardingHeading onboardingHeading(Step step, const SorvelOnboardingScanFacts& scan) {
    switch (step) {
    case Step::welcome:
        return {"WELCOME TO SORVEL", "Find the space your\nMac forgot about.",
                "Meet your Mac\u2019s new tidying companion. Sorvel helps you find files you may no longer need, so "
                "there\u2019s room for what matters."};
    case Step::goal:
        return {"YOUR GOAL", "What would you like Sorvel to help with first?",
                "Pick the one that matters most. It shapes the plan you\u2019ll see next."};
    case Step::pains:
        return {"WHAT BUGS YOU", "What gets in your way today?", "Choose any that sound familiar, or none at all."};
    case Step::plan:
        return {"YOUR PLAN", "Here\u2019s how Sorvel can help.",
                "Each answer maps to a part of Sorvel you can use today. Nothing runs until you choose."};
    case Step::preferences:
        return {"YOUR SCAN", "How thorough should your first scan be?",
                "Both scans only look. You review what they find and choose what goes."};
    case Step::permissions:
        return {"TWO OPTIONAL SWITCHES", "Let Sorvel see the places where clutter hides.",
                "Both are optional and off until you turn them on. You can scan without them."};
    case Step::scanning:
        return {"YOUR FIRST SCAN", "Looking for space you can get back\u2026",
                "Sorvel is checking the usual hiding places. Scanning never removes anything."};
    case Step::results: return {"YOUR RESULTS \u00B7 NOTHING DELETED", resultsTitle(scan), resultsSubtitle(scan)};
    }
    // Reached only by a value outside the named steps, which yields three empty strings.
    return {};
}

// Raw values count from zero, hence the added one: results has raw value 7 and reads "Step 8 of
// 8". The total comes from the list of steps, so it follows when a step is added.
std::string onboardingCounterText(Step step) {
    return "Step " + std::to_string(rawValue(step) + 1) + " of " +
           std::to_string(SorvelOnboardingSteps::allCases.size());
}

// Uses the same arithmetic as the visible counter, so a change to one belongs in the other too.
// The step's name is added because a screen reader user hears this without the surrounding page.
std::string onboardingCounterAccessibility(Step step) {
    return "Welcome guide, step " + std::to_string(rawValue(step) + 1) + " of " +
           std::to_string(SorvelOnboardingSteps::allCases.size()) + ": " + std::string(progressName(step));
}

// Notes are added in a fixed order, the early stop first and the skipped folders second. Since
// `stop` holds a single value, there are at most two.
SorvelOnboardingResults onboardingResults(const SorvelOnboardingScanFacts& scan) {
    SorvelOnboardingResults results;
    // Without a result there is no chart and no note; the heading's subtitle already tells why the
    // scan stopped.
    if (!scan.finished) return results;
    results.chart = !scan.findings.rows.empty();
    if (scan.stop == SorvelOnboardingScanFacts::Stop::cancelled)
        results.notes.push_back({"You stopped the scan early, so these are only the parts that finished. Scan again "
                                 "from Home for the full picture.",
                                 "info.circle.fill"});
    // A failed scan that kept what it had measured says so too.
    if (scan.stop == SorvelOnboardingScanFacts::Stop::failed)
        results.notes.push_back({"The scan stopped early, so these are only the parts that finished. Scan again from "
                                 "Home for the full picture.",
                                 "info.circle.fill"});
    // Anything but `granted` keeps this note, including an unknown status. With access granted,
    // the advice to turn it on would be pointless even though folders were skipped.
    if (scan.protectedSkips && scan.fullDiskAccess != FullDiskAccessStatus::granted)
        results.notes.push_back({"Some protected folders were skipped. Turning on Full Disk Access in Settings lets "
                                 "the next scan include them.",
                                 "lock.shield"});
    return results;
}

// Settles the left control first and the primary button and hint second. Fields not set here keep
// the struct's defaults, so both controls are enabled unless a step says otherwise.
SorvelOnboardingFooter onboardingFooter(const SorvelOnboardingFooterFacts& facts) {
    SorvelOnboardingFooter footer;
    const auto step = facts.step;
    if (step == Step::welcome) {
        footer.left = SorvelOnboardingFooter::Left::skip;
        footer.leftText = "Skip setup";
        footer.leftTooltip = "Go to Home without scanning";
    } else if (step == Step::scanning) {
        footer.left = SorvelOnboardingFooter::Left::cancel;
        footer.leftText = facts.cancellationRequested ? "Cancelling\u2026" : "Cancel scan";
        // Cancelling needs a running scan and works once: a refused start leaves nothing to
        // cancel, and a second request is blocked while the first is pending.
        footer.leftEnabled = facts.scanning && !facts.cancellationRequested;
    } else {
        footer.left = SorvelOnboardingFooter::Left::back;
        footer.leftText = "Back";
        footer.leftSymbol = "chevron.left";
        // Results skips back over the scanning step, which would otherwise show a wait with no
        // scan behind it. The dereference relies on a previous step existing, which holds because
        // welcome was handled above; plan, for example, gives pains.
        footer.backTarget = step == Step::results ? Step::permissions : *onboardingStep(rawValue(step) - 1);
    }

    switch (step) {
    case Step::welcome:
        footer.primary = "Get started";
        footer.hint = "No account needed. Scanning never removes anything.";
        break;
    case Step::goal:
        footer.primary = "See what bugs you";
        // A goal is required to go on, whereas the pains step below changes its wording but stays
        // enabled without an answer.
        footer.primaryEnabled = facts.goalStored;
        footer.hint = facts.goalStored ? "You can change this later by replaying the welcome guide in Settings."
                                       : "Choose one to continue.";
        break;
    case Step::pains:
        footer.primary = facts.painsStored ? "Show my plan" : "Skip to my plan";
        footer.hint = "Pick as many as you like.";
        break;
    case Step::plan:
        footer.primary = "Choose my scan";
        footer.hint = "Scanning never removes anything.";
        break;
    case Step::preferences:
        footer.primary = "Set up permissions";
        footer.hint = "Scanning never removes anything.";
        break;
    case Step::permissions:
        footer.primary = facts.scanLaunched ? "Scan again" : "Start my first scan";
        // The caller alone decides whether a scan may start. The hint below is chosen from other
        // facts, so the two must be filled in consistently.
        footer.primaryEnabled = facts.canStartFirstScan;
        // The order ranks what blocks the user: a file operation, then a running scan, then the
        // permissions. With just one of the two permissions on, the last hint still applies.
        if (facts.cleanupBusy)
            footer.hint = "Finish the current file operation before starting a scan.";
        else if (facts.scanning)
            footer.hint = "A Home scan is already in progress. Scanning doesn\u2019t delete anything.";
        else if (facts.fullDiskAccessGranted && facts.helperOn)
            footer.hint = "Both are on. Scanning doesn\u2019t delete anything.";
        else
            footer.hint = "You can turn these on later in Settings \u203A Scan & safety.";
        break;
    // Leaves `primary` empty, which is how the view learns that this step has no main button.
    case Step::scanning: footer.hint = "Scanning never removes anything."; break;
    case Step::results:
        footer.primary = "Go to Home";
        // A result is not announced while a scan is running, even if `hasResult` is set.
        footer.hint = facts.hasResult && !facts.scanning
                          ? "Your results are waiting on Home. Nothing is deleted until you choose."
                          : "You can scan again from Home any time. Scanning never removes anything.";
        break;
    }
    return footer;
}

// Reduces the facts to one state, then derives text, note and buttons from that state alone, apart
// from `busy`.
SorvelOnboardingAccessCard onboardingAccessCard(const SorvelOnboardingAccessFacts& facts) {
    using State = SorvelOnboardingAccessCard::State;
    SorvelOnboardingAccessCard card;
    // Granted access outranks everything, and a try outranks a refusal. Attempted and declined
    // together, with settings that did not open, give `notOpened` rather than `skipped`.
    card.state = facts.granted     ? State::granted
                 : facts.attempted ? (facts.settingsOpened ? State::opened : State::notOpened)
                 : facts.declined  ? State::skipped
                                   : State::offered;
    const bool steps = card.state == State::opened || card.state == State::notOpened;
    card.steps = steps;
    card.headline = steps ? "Three quick steps in System Settings" : "See the whole picture";
    // The steps replace the benefits, so a card never carries both; the granted card keeps the
    // bullets.
    if (!steps)
        card.bullets = {"Looks inside protected folders, such as Mail and Safari caches",
                        "Makes every scan more complete", "You still choose what gets removed"};
    switch (card.state) {
    case State::granted:
        card.note = {
            {"Full Disk Access is on. Your first scan can include protected folders.", "checkmark.circle.fill"}};
        break;
    case State::opened:
        card.note = {{"Switched Sorvel on? Click Reopen Sorvel \u2014 macOS applies Full Disk Access only after "
                      "Sorvel reopens.",
                      "info.circle.fill"}};
        break;
    case State::notOpened:
        card.note = {{"System Settings could not be opened. Open Privacy & Security \u2192 Full Disk Access "
                      "yourself, or continue with limited access.",
                      "info.circle.fill"}};
        break;
    case State::skipped:
        card.note = {{"Skipped for now. Without it, some locations may be skipped.", "info.circle.fill"}};
        break;
    case State::offered: card.explanation = true; break;
    }
    // The granted state matches no branch and so gets no buttons.
    if (steps) {
        // Only reopening is held back while busy, as it would end the app during a scan or file
        // operation. Opening the settings again remains possible.
        card.buttons = {{"Reopen Sorvel", Button::Kind::primaryPill, !facts.busy},
                        {"Open Settings again", Button::Kind::link, true}};
    } else if (card.state == State::skipped) {
        card.buttons = {{"Turn on", Button::Kind::secondaryPill, true}};
    } else if (card.state == State::offered) {
        card.buttons = {{"Turn on", Button::Kind::primaryPill, true}, {"Not now", Button::Kind::link, true}};
    }
    return card;
}

// The message and the refusal are read only in the off state, so a leftover message cannot appear
// once the helper is on.
SorvelOnboardingHelperCard onboardingHelperCard(const SorvelOnboardingHelperFacts& facts) {
    using Status = SorvelOnboardingHelperFacts::Status;
    using Tone = SorvelOnboardingHelperCard::Tone;
    SorvelOnboardingHelperCard card;
    switch (facts.status) {
    case Status::off:
        card = {"Off", Tone::attention, "circle.fill", std::nullopt, {}};
        // A message outranks the refusal in the note, while the refusal still shapes the buttons
        // below. With neither, the card has no note.
        if (facts.message)
            card.note = {{*facts.message, "exclamationmark.circle.fill"}};
        else if (facts.declined)
            card.note = {
                {"Skipped for now. Apps will offer it when you remove an app that needs it.", "info.circle.fill"}};
        // After a refusal the offer stays but is less prominent, and "Not now" goes away because
        // it has been answered.
        card.buttons.push_back(
            {"Turn on", facts.declined ? Button::Kind::secondaryPill : Button::Kind::primaryPill, true});
        if (!facts.declined) card.buttons.push_back({"Not now", Button::Kind::link, true});
        break;
    case Status::awaitingApproval:
        card = {"Waiting for approval",
                Tone::attention,
                "clock",
                {{"Almost there. In System Settings, open General \u2192 Login Items & Extensions, then turn on "
                  "Sorvel under \u201CAllow in the Background\u201D.",
                  "info.circle.fill"}},
                {{"Open System Settings", Button::Kind::primaryPill, true}}};
        break;
    case Status::on:
        card = {"On",
                Tone::ready,
                "circle.fill",
                {{"The helper is on. It only acts after you confirm a deletion.", "checkmark.circle.fill"}},
                {}};
        break;
    case Status::unavailable:
        card = {"Unavailable", Tone::neutral, "minus.circle", {{facts.reason, "info.circle.fill"}}, {}};
        break;
    }
    return card;
}

}  // namespace sorvel
