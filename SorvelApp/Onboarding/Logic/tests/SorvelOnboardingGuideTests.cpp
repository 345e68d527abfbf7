// The guide's step machine on a virtual clock with a scripted Home scan, and the texts it shows.
#include "SorvelApp/Controllers/tests/AdminHelperTestSupport.h"
#include "SorvelApp/Onboarding/Logic/SorvelOnboardingGuide.h"
#include "SorvelApp/Onboarding/Logic/SorvelOnboardingPresenter.h"
#include "platform/UserDefaults.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using Step = SorvelOnboardingStep;

// Stands in for the app around the guide: tests set the plain fields, and the services passed to
// the guide read or record them. The services capture `this`, so a fixture has to stay where it
// was built.
struct Fixture {
    testing::ScratchFolder scratch;
    // Placed after `scratch`, whose folder it needs during construction.
    UserDefaults defaults{"local.sorvel.test", scratch.url("Preferences", true)};
    double now = 100;
    std::vector<std::pair<double, std::function<void()>>> timers;
    bool scanning = false;
    bool busy = false;
    bool refuse = false;
    bool deep = false;
    std::uint64_t completed = 0;
    int starts = 0;
    std::vector<std::string> events;
    std::vector<bool> finishes;
    SorvelAdminHelper* helper = nullptr;
    // Declared last so that it is destroyed first, while the fields its services refer to still
    // exist.
    std::unique_ptr<SorvelOnboardingGuide> guide;

    explicit Fixture(SorvelOnboardingStaging staging = {}) { make(staging); }

    // Replaces the guide but keeps the stored defaults and recorded events, which is how tests
    // imitate a relaunch. Services are built here, so a `helper` set later needs another call to
    // take effect.
    void make(SorvelOnboardingStaging staging = {}) {
        guide = std::make_unique<SorvelOnboardingGuide>(SorvelOnboardingGuide::Services{
            defaults, [this] { return now; },
            [this](double seconds, std::function<void()> work) { timers.emplace_back(now + seconds, work); },
            [this] { return scanning; }, [this] { return busy; }, [this] { return completed; },
            [this] {
                // Counts requests, including refused ones. `scanning` turns true only when nothing
                // stands in the way, which lets a test tell asking from starting.
                ++starts;
                if (!refuse && !scanning && !busy) scanning = true;
            },
            [this] { deep = true; },
            [this](std::string_view feature, std::string_view action) {
                events.push_back(std::string(feature) + ":" + std::string(action));
            },
            [this](bool start) { finishes.push_back(start); }, staging, helper});
    }
    // Runs the timers due by `until`, in time order.
    void advance(double seconds) {
        // Fixed before the loop, because `now` moves with each timer. Timers added by a running
        // callback are run too if they fall due by this time.
        const double until = now + seconds;
        while (true) {
            auto next = std::min_element(timers.begin(), timers.end(),
                                         [](const auto& a, const auto& b) { return a.first < b.first; });
            if (next == timers.end() || next->first > until) break;
            // The clock shows the timer's own due time while its work runs, so a follow-up is
            // scheduled from there and not from the end of the interval.
            now = next->first;
            // Taken out and erased before it runs, since the work may add a timer and that can
            // invalidate `next`.
            auto work = std::move(next->second);
            timers.erase(next);
            work();
        }
        now = until;
    }
    // Goes forward one step at a time through the guide's own navigation, so the events of the
    // steps on the way are recorded. The target must not lie behind the current page, and the
    // guide must not have finished, or the loop cannot reach it.
    void walkTo(Step step) {
        while (guide->page.get() != step) guide->go(*onboardingStep(rawValue(guide->page.get()) + 1));
    }
};

// Facts spelled out field by field: designated initializers that leave fields out trip g++'s warning.
SorvelOnboardingScanFacts scanFacts(bool finished, bool launched, SorvelOnboardingScanFacts::Stop stop) {
    // The findings, failure text and access status keep their defaults, so a finished scan built
    // this way has found nothing.
    SorvelOnboardingScanFacts facts;
    facts.finished = finished;
    facts.launched = launched;
    facts.stop = stop;
    return facts;
}

SorvelOnboardingHelperFacts helperFacts(SorvelOnboardingHelperFacts::Status status, std::string reason,
                                        std::optional<std::string> message, bool declined) {
    SorvelOnboardingHelperFacts facts;
    facts.status = status;
    facts.reason = std::move(reason);
    facts.message = std::move(message);
    facts.declined = declined;
    return facts;
}

// The preset depends on the stored goal and on no scan running at the first entry. That entry uses
// up the chance even when a scan blocked it, as the third case shows.
TEST(SorvelOnboardingGuide, FullScanPresetRunsOnceOnTheFirstEntryOnly) {
    struct Case {
        const char* goal;
        bool scanningOnEntry;
        bool preset;
    };
    const Case cases[] = {{"free_space_fast", false, true},
                          {"stop_full_warnings", false, true},
                          {"stop_full_warnings", true, false},
                          {"developer_clutter", false, false},
                          {"", false, false}};
    for (const auto& c : cases) {
        Fixture f;
        // Stored after the guide was built, so the guide has to read the goal later than its
        // construction.
        f.defaults.set(SorvelOnboardingStored::goalKey, PropertyListValue(c.goal));
        f.scanning = c.scanningOnEntry;
        f.walkTo(Step::preferences);
        EXPECT_EQ(f.deep, c.preset) << c.goal;
        // Clears both the running scan and the recorded preset, so that the second entry would be
        // free to preset if the guide still allowed it.
        f.scanning = false;
        f.deep = false;
        f.guide->go(Step::plan);
        f.guide->go(Step::preferences);
        EXPECT_FALSE(f.deep) << "a later entry never presets: " << c.goal;
        EXPECT_TRUE(f.guide->visitedPreferences());
    }
}

// Covers both limits on the scanning step: a minimum display time and the end of the scan,
// whichever comes later.
TEST(SorvelOnboardingGuide, ScanningShowsAtLeastAMomentAndUntilTheScanStops) {
    Fixture f;
    f.walkTo(Step::permissions);
    f.guide->startFirstScan();
    EXPECT_EQ(f.guide->page.get(), Step::scanning);
    EXPECT_TRUE(f.guide->scanLaunched());
    f.advance(0.2);
    f.scanning = false;
    // The rise in the count is what marks this run as completed; `scanning` turning false would
    // not tell it from a cancelled one.
    ++f.completed;
    // That makes 1.4 s since the start, just short of the minimum; the next 0.2 s brings it to 1.6
    // s.
    f.advance(1.2);
    EXPECT_EQ(f.guide->page.get(), Step::scanning) << "a quick scan still shows the step for 1.5 s";
    f.advance(0.2);
    EXPECT_EQ(f.guide->page.get(), Step::results);
    EXPECT_TRUE(f.guide->ownScanCompleted());

    // A long scan keeps the step until it stops.
    f.guide->go(Step::permissions);
    f.guide->startFirstScan();
    f.advance(5);
    EXPECT_EQ(f.guide->page.get(), Step::scanning);
    // The count is still 1 from the first run, so the guide has to compare it with the value at
    // this start rather than with zero.
    EXPECT_FALSE(f.guide->ownScanCompleted());
    f.scanning = false;  // cancelled: no completed run
    // The minimum has long passed, so the guide must notice the end of the scan within this tenth
    // of a second.
    f.advance(0.1);
    EXPECT_EQ(f.guide->page.get(), Step::results);
    EXPECT_FALSE(f.guide->ownScanCompleted());
}

// Separates three ways a start can go without a lasting wait: refused by Home, held back by the
// guide itself, and abandoned by going back.
TEST(SorvelOnboardingGuide, ARefusedStartStillMovesOn_AndBackCancelsTheWait) {
    Fixture f;
    f.walkTo(Step::permissions);
    f.refuse = true;
    // The service is called and counted but starts nothing. The scanning step still appears for
    // its minimum time and then gives way to results.
    f.guide->startFirstScan();
    EXPECT_FALSE(f.guide->scanLaunched());
    EXPECT_EQ(f.guide->page.get(), Step::scanning);
    f.advance(1.6);
    EXPECT_EQ(f.guide->page.get(), Step::results);

    f.refuse = false;
    f.guide->go(Step::permissions);
    f.busy = true;
    f.guide->startFirstScan();
    // The count stays at the one refused request, so the guide checks the lock before it calls the
    // service.
    EXPECT_EQ(f.starts, 1) << "nothing starts while the lock is held";
    f.busy = false;
    f.guide->startFirstScan();
    EXPECT_TRUE(f.guide->scanLaunched());
    f.guide->go(Step::permissions);
    // The scan ends after the user went back. A wait that was still active would now move the page
    // to results.
    f.scanning = false;
    f.advance(3);
    EXPECT_EQ(f.guide->page.get(), Step::permissions) << "leaving the step ends its wait";

    // This staging option keeps the scanning step in place although the scan has stopped and the
    // minimum time is over.
    Fixture held(SorvelOnboardingStaging{.holdsProcessing = true});
    held.walkTo(Step::permissions);
    held.guide->startFirstScan();
    held.scanning = false;
    held.advance(10);
    EXPECT_EQ(held.guide->page.get(), Step::scanning);
}

// Once setup has finished, further skips, navigation and scan starts have no effect, so the finish
// callback runs a single time.
TEST(SorvelOnboardingGuide, CompletionLatchesOnce) {
    Fixture f;
    // Passes through the scanning step by navigation alone, which is why no start is counted
    // below.
    f.walkTo(Step::results);
    f.guide->skipSetup();
    f.guide->skipSetup();
    f.guide->go(Step::permissions);
    f.guide->startFirstScan();
    // One entry despite two skips; `false` reports that setup ended without asking for a scan.
    EXPECT_EQ(f.finishes, std::vector<bool>{false});
    EXPECT_EQ(f.guide->page.get(), Step::results);
    EXPECT_EQ(f.starts, 0);
    EXPECT_EQ(std::count(f.events.begin(), f.events.end(), "onboarding_scan:skip"), 1);
    EXPECT_EQ(f.events.front(), "onboarding_welcome:next_step");
}

// The marker is used once: the first guide to appear after it was written removes it, and the next
// begins at welcome.
TEST(SorvelOnboardingGuide, ResumesAtPermissionsOnceAfterARelaunch) {
    Fixture f;
    f.guide->rememberResumeAtAccess();
    f.make();  // the relaunched process
    f.guide->appear();
    EXPECT_EQ(f.guide->page.get(), Step::permissions);
    EXPECT_FALSE(f.defaults.object(SorvelOnboardingStored::resumeAtAccessKey));
    EXPECT_TRUE(f.events.empty()) << "the resume sends nothing";
    // A third guide on the same defaults, to show that the marker's removal was stored and not
    // just remembered by the second one.
    f.make();
    f.guide->appear();
    EXPECT_EQ(f.guide->page.get(), Step::welcome);
}

// Goals replace one another, while pains add up.
TEST(SorvelOnboardingGuide, AnswersAreStoredAsTheyAreChosen) {
    Fixture f;
    f.guide->chooseGoal(SorvelOnboardingGoal::unusedApps);
    f.guide->chooseGoal(SorvelOnboardingGoal::stayTidy);
    EXPECT_EQ(f.guide->storedGoal(), SorvelOnboardingGoal::stayTidy);
    f.guide->togglePain(SorvelOnboardingPain::bigFiles);
    f.guide->togglePain(SorvelOnboardingPain::appLeftovers);
    // The stored order differs from the order of choosing, where big files came first, so the same
    // set of answers gives the same text.
    EXPECT_EQ(*f.defaults.object(SorvelOnboardingStored::painsKey)->stringValue(), "app_leftovers,big_files");
}

// A try and its outcome are kept apart, which lets the access card tell opened settings from
// settings that failed to open.
TEST(SorvelOnboardingGuide, PermissionAnswersAreKeptByTheGuide) {
    Fixture f;
    f.guide->accessSettingsTried(false);
    EXPECT_TRUE(f.guide->accessAttempted.get());
    EXPECT_FALSE(f.guide->accessSettingsOpened.get()) << "settings that did not open are not reported as opened";
    f.guide->declineAccess();
    EXPECT_TRUE(f.guide->accessDeclined.get());
    f.guide->declineHelper();
    f.guide->helperAnswered(std::string("Approve Sorvel in Login Items."));
    // A new request withdraws the refusal but leaves the last message standing; an empty answer is
    // what clears it.
    f.guide->helperRequested();
    EXPECT_FALSE(f.guide->helperDeclined.get()) << "asking again takes the refusal back";
    EXPECT_EQ(f.guide->helperMessage.get(), "Approve Sorvel in Login Items.");
    f.guide->helperAnswered(std::nullopt);
    EXPECT_FALSE(f.guide->helperMessage.get());
}

TEST(SorvelOnboardingGuide, TurningOnTheHelperShowsItsAnswer) {
    // Holds the helper's answers until the test runs them, so the state between request and answer
    // can be checked.
    QueuedExecutor executor;
    SorvelAdminHelper helper(admin_helper_testing::refusingEnvironment(), executor);
    Fixture f;
    f.helper = &helper;
    // Rebuilds the guide because the one made by the constructor was given no helper.
    f.make();
    f.guide->declineHelper();
    f.guide->turnOnHelper();
    // Checked before the queue runs: the refusal is withdrawn on asking, not on the answer.
    EXPECT_FALSE(f.guide->helperDeclined.get()) << "asking again takes the refusal back";
    admin_helper_testing::runAnswers(executor);
    EXPECT_EQ(f.guide->helperMessage.get(), adminHelperSetUpFailureText(std::string("Not authorized")));
    EXPECT_EQ(f.events, std::vector<std::string>{"onboarding_access:login_items"});

    f.guide->turnOnHelper();
    // Destroys the guide with a request still queued. Nothing is asserted afterwards; the test
    // passes if the late answer does not touch the destroyed guide.
    f.guide.reset();
    admin_helper_testing::runAnswers(executor);  // an answer after the guide is gone is dropped
}

// Each call names the facts that matter and leaves the others at their defaults, which are false.
TEST(SorvelOnboardingPresenter, FooterByStepAndState) {
    using Facts = SorvelOnboardingFooterFacts;
    // The typed parameter lets a braced list of named fields be passed directly.
    auto footer = [](Facts facts) { return onboardingFooter(facts); };
    EXPECT_FALSE(footer({.step = Step::goal}).primaryEnabled);
    EXPECT_EQ(footer({.step = Step::goal}).hint, "Choose one to continue.");
    EXPECT_EQ(footer({.step = Step::pains}).primary, "Skip to my plan");
    EXPECT_EQ(footer({.step = Step::pains, .painsStored = true}).primary, "Show my plan");
    EXPECT_EQ(footer({.step = Step::results}).backTarget, Step::permissions);
    EXPECT_EQ(footer({.step = Step::plan}).backTarget, Step::pains);
    EXPECT_EQ(footer({.step = Step::plan}).leftSymbol, "chevron.left");
    EXPECT_FALSE(footer({.step = Step::welcome}).leftSymbol);

    // Both reasons are set to pin their order: the file operation supplies the hint. The button is
    // disabled because `canStartFirstScan` was left false.
    auto busy = footer({.step = Step::permissions, .cleanupBusy = true, .scanning = true});
    EXPECT_FALSE(busy.primaryEnabled);
    EXPECT_EQ(busy.hint, "Finish the current file operation before starting a scan.");
    EXPECT_EQ(footer({.step = Step::permissions, .scanning = true}).hint,
              "A Home scan is already in progress. Scanning doesn\u2019t delete anything.");
    // One permission without the other must not produce the "Both are on" hint.
    EXPECT_EQ(footer({.step = Step::permissions, .fullDiskAccessGranted = true}).hint,
              "You can turn these on later in Settings \u203A Scan & safety.");
    EXPECT_EQ(footer({.step = Step::permissions, .scanLaunched = true, .canStartFirstScan = true}).primary,
              "Scan again");

    auto scanning = footer({.step = Step::scanning});
    EXPECT_FALSE(scanning.primary);
    EXPECT_FALSE(scanning.leftEnabled) << "nothing to cancel when the start was refused";
    auto cancelling = footer({.step = Step::scanning, .scanning = true, .cancellationRequested = true});
    EXPECT_EQ(cancelling.leftText, "Cancelling\u2026");
    EXPECT_FALSE(cancelling.leftEnabled);
    EXPECT_EQ(footer({.step = Step::results}).hint,
              "You can scan again from Home any time. Scanning never removes anything.");
}

TEST(SorvelOnboardingPresenter, ResultsSayWhatTheGuidesOwnScanDid) {
    using Facts = SorvelOnboardingScanFacts;
    // Default facts mean neither finished nor launched, which is the refused start.
    EXPECT_EQ(onboardingHeading(Step::results, {}).subtitle,
              "The scan couldn\u2019t start because Sorvel was busy. No files were changed. You can scan from Home.");
    // The failure text is empty here, so the spaces on either side of it meet.
    EXPECT_EQ(onboardingHeading(Step::results, scanFacts(false, true, Facts::Stop::failed)).subtitle,
              "The scan stopped:  No files were changed. You can try again from Home.");
    EXPECT_EQ(onboardingHeading(Step::results, scanFacts(true, false, Facts::Stop::none)).title,
              "Your Mac looks tidy in the places Sorvel checked.");

    // A failed scan that kept 2048 bytes: it has a result, so it gets a chart, and the stop is
    // told in a note.
    Facts partial = scanFacts(true, true, Facts::Stop::failed);
    partial.findings.total = 2048;
    partial.findings.rows = {{"App caches", 2048}};
    partial.protectedSkips = true;
    auto results = onboardingResults(partial);
    EXPECT_TRUE(results.chart);
    ASSERT_EQ(results.notes.size(), 2u);
    // The stop note comes first, so the skipped folders are at index 1. Access is still unknown,
    // which is enough to show them.
    EXPECT_EQ(results.notes[1].symbol, "lock.shield");
    // Removes the cause of each note in turn, though the skipped folders remain set.
    partial.fullDiskAccess = FullDiskAccessStatus::granted;
    partial.stop = Facts::Stop::none;
    EXPECT_TRUE(onboardingResults(partial).notes.empty());
    // Something was found but none of it is ready, so the subtitle names no amount.
    EXPECT_EQ(onboardingHeading(Step::results, partial).subtitle,
              "Nothing has been deleted. On Home you can see every item and choose what goes.");
    EXPECT_EQ(onboardingCounterText(Step::results), "Step 8 of 8");
}

// Sets several facts at once to pin which one wins on each card.
TEST(SorvelOnboardingPresenter, PermissionCardsFollowTheirStates) {
    using State = SorvelOnboardingAccessCard::State;
    using Kind = SorvelOnboardingButton::Kind;
    auto granted = onboardingAccessCard({.granted = true, .attempted = true, .declined = true});
    EXPECT_EQ(granted.state, State::granted);
    EXPECT_TRUE(granted.buttons.empty());
    EXPECT_EQ(granted.bullets.size(), 3u);

    auto skipped = onboardingAccessCard({.declined = true});
    ASSERT_EQ(skipped.buttons.size(), 1u);
    EXPECT_EQ(skipped.buttons[0].kind, Kind::secondaryPill);
    EXPECT_FALSE(skipped.explanation);

    // The try outranks the refusal, and since the settings are not marked as opened the state is
    // `notOpened`.
    auto attempted = onboardingAccessCard({.attempted = true, .declined = true, .busy = true});
    EXPECT_EQ(attempted.state, State::notOpened);
    EXPECT_EQ(attempted.headline, "Three quick steps in System Settings");
    EXPECT_TRUE(attempted.bullets.empty());
    // Being busy disables the reopen button at index 0 and leaves the settings link beside it
    // usable.
    EXPECT_FALSE(attempted.buttons[0].enabled);
    EXPECT_TRUE(attempted.buttons[1].enabled);

    using Helper = SorvelOnboardingHelperFacts;
    // The two facts act on different parts: the failure message takes the note, and the refusal
    // makes "Turn on" secondary and drops "Not now".
    auto failedThenDeclined = onboardingHelperCard(helperFacts(Helper::Status::off, "", "Registration failed.", true));
    EXPECT_EQ(failedThenDeclined.note->symbol, "exclamationmark.circle.fill");
    EXPECT_EQ(failedThenDeclined.buttons, (std::vector<SorvelOnboardingButton>{{"Turn on", Kind::secondaryPill}}));
    // The message "x" has no effect on a helper that is on.
    EXPECT_EQ(onboardingHelperCard(helperFacts(Helper::Status::on, "", "x", false)).buttons.size(), 0u);
    auto unavailable =
        onboardingHelperCard(helperFacts(Helper::Status::unavailable, "Move it first.", std::nullopt, false));
    EXPECT_EQ(unavailable.note->text, "Move it first.");
    EXPECT_EQ(unavailable.chip, "Unavailable");
}

}  // namespace
}  // namespace sorvel
