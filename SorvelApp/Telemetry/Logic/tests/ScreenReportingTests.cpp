/*
 * Drives AnalyticsScreenProbe and SearchTracker against a telemetry object with a recording
 * client, then compares the events that arrived. Probe tests set feature and enabled first and
 * then call reevaluate with a visibility, which is where openings and exits are expected. Tracker
 * tests feed queries through update and fire a ManualTimer by hand, so no real time passes. Both
 * depend on consent being given before the first report, which ReportingHarness takes care of.
 */
#include "SorvelApp/Telemetry/Logic/AnalyticsScreenProbe.h"
#include "SorvelApp/Telemetry/Logic/SearchTracker.h"

#include "TelemetryTestSupport.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using namespace telemetry_testing;
using P = SorvelTelemetryProperty;
using Visibility = AnalyticsScreenProbe::Visibility;

// In order, the flags stand for the screen being in a window, that window being key and the
// application being active, as the rows of the focus test show.
constexpr Visibility frontmost{true, true, true};

struct Sent {
    std::string name;
    std::string section;
    std::string reason;  // for exits
    bool operator==(const Sent&) const = default;
};

std::vector<Sent> sent(const RecordingAnalyticsClient& client) {
    std::vector<Sent> result;
    for (const auto& event : client.events) {
        auto text = [&event](const char* key) {
            const auto found = event.properties.find(key);
            // A property that is missing or holds no text becomes an empty string, which is why
            // openings are expected with an empty reason.
            return found != event.properties.end() && found->second.textValue() ? *found->second.textValue()
                                                                                : std::string();
        };
        if (event.name == "section_opened" || event.name == "section_exited") {
            result.push_back({event.name, text("section"), text("reason")});
        } else {
            // For these events the section and reason fields carry the feature and the action
            // instead.
            result.push_back({event.name, text("feature"), text("action")});
        }
    }
    return result;
}

// Switches analytics on and crash reporting off, then empties the record, so that a test compares
// just the events it caused itself.
struct ReportingHarness : TelemetryHarness {
    ReportingHarness() {
        telemetry.setConsent(true, false);
        analytics.events.clear();
    }
};

// The visibility is the same in all three calls, so the enabled flag alone holds back the first
// one.
TEST(AnalyticsScreenProbe, OpensWhileEnabledAndFrontmost) {
    ReportingHarness h;
    AnalyticsScreenProbe probe(h.telemetry);
    probe.feature = SorvelFeature::explore;

    probe.reevaluate(frontmost, false);  // not enabled: the screen's active flag is off
    EXPECT_TRUE(h.analytics.events.empty());
    probe.enabled = true;
    probe.reevaluate(frontmost, false);
    probe.reevaluate(frontmost, false);  // no change: nothing new
    EXPECT_EQ(sent(h.analytics), (std::vector<Sent>{{"section_opened", "explore", ""}}));
    EXPECT_EQ(probe.reported(), SorvelFeature::explore);
}

TEST(AnalyticsScreenProbe, EveryLossOfFocusExitsAndComingBackOpensAgain) {
    struct Row {
        const char* what;
        Visibility away;
        // The first row keeps the visibility at frontmost, so this flag has to cause the exit by
        // itself.
        bool resigning;
    };
    const Row rows[] = {
        {"the application resigns active", frontmost, true},
        {"the application is inactive", {true, true, false}, false},
        {"another window of the application is key", {true, false, true}, false},
        {"the screen left its window", {false, false, true}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ReportingHarness h;
        AnalyticsScreenProbe probe(h.telemetry);
        probe.feature = SorvelFeature::history;
        probe.enabled = true;
        h.clock = 10;
        probe.reevaluate(frontmost, false);
        h.clock = 12;
        probe.reevaluate(row.away, row.resigning);
        // After the exit no feature counts as reported, so the same feature can be opened again on
        // the next call.
        EXPECT_FALSE(probe.reported());
        probe.reevaluate(frontmost, false);
        EXPECT_EQ(sent(h.analytics), (std::vector<Sent>{{"section_opened", "history", ""},
                                                        {"section_exited", "history", "focus_lost"},
                                                        {"section_opened", "history", ""}}));
        // Index 1 is the exit. The clock counts seconds: 12 - 10 gives 2 s, reported as 2000 ms.
        EXPECT_EQ(h.analytics.events[1].properties.at("duration_ms"), P::number(2000));
    }
}

// The reason shows who closed the old screen. Had the probe merely opened cleanup, the telemetry
// object would have closed overview itself with "navigation"; "focus_lost" means the probe sent
// the exit first.
TEST(AnalyticsScreenProbe, ChangingTheFeatureExitsTheOldScreenFirst) {
    ReportingHarness h;
    AnalyticsScreenProbe probe(h.telemetry);
    probe.enabled = true;
    probe.feature = SorvelFeature::overview;
    probe.reevaluate(frontmost, false);
    probe.feature = SorvelFeature::cleanup;
    probe.reevaluate(frontmost, false);
    EXPECT_EQ(sent(h.analytics), (std::vector<Sent>{{"section_opened", "overview", ""},
                                                    {"section_exited", "overview", "focus_lost"},
                                                    {"section_opened", "cleanup", ""}}));
}

// Both probes share one telemetry object, so the order of the last two calls matters. Main loses
// the key window first and exits with "focus_lost"; if settings opened first, explore would be
// closed with "navigation" instead.
TEST(AnalyticsScreenProbe, ASecondWindowTakesOver) {
    // The main window shows explore; the settings window becomes key.
    ReportingHarness h;
    AnalyticsScreenProbe main(h.telemetry);
    main.feature = SorvelFeature::explore;
    main.enabled = true;
    AnalyticsScreenProbe settings(h.telemetry);
    settings.feature = SorvelFeature::settings;
    settings.enabled = true;

    main.reevaluate(frontmost, false);
    // This window is not key yet, so the call must add no event and must not close explore.
    settings.reevaluate({true, false, true}, false);
    // The key window moves: each probe hears of it.
    main.reevaluate({true, false, true}, false);
    settings.reevaluate(frontmost, false);
    EXPECT_EQ(sent(h.analytics), (std::vector<Sent>{{"section_opened", "explore", ""},
                                                    {"section_exited", "explore", "focus_lost"},
                                                    {"section_opened", "settings", ""}}));
}

TEST(AnalyticsScreenProbe, RemovedOrDisabledReportsItsExit) {
    ReportingHarness h;
    AnalyticsScreenProbe probe(h.telemetry);
    probe.feature = SorvelFeature::ssd;
    probe.enabled = true;
    probe.reevaluate(frontmost, false);
    probe.enabled = false;  // the view goes away
    // The visibility still says frontmost; the cleared enabled flag is enough to bring the exit.
    probe.reevaluate(frontmost, false);
    EXPECT_EQ(sent(h.analytics),
              (std::vector<Sent>{{"section_opened", "ssd", ""}, {"section_exited", "ssd", "focus_lost"}}));
}

TEST(AnalyticsScreenProbe, AfterOptOutTheExitFindsNoOpenScreen) {
    ReportingHarness h;
    AnalyticsScreenProbe probe(h.telemetry);
    probe.feature = SorvelFeature::developer;
    probe.enabled = true;
    probe.reevaluate(frontmost, false);
    // Opting out already forgets the open screen, so the probe's later exit has nothing to close
    // and sends nothing. The probe must still clear its own reported feature.
    h.telemetry.setConsent(false, false);
    h.analytics.events.clear();
    probe.enabled = h.telemetry.trackingActive.get();
    probe.reevaluate(frontmost, false);
    EXPECT_TRUE(h.analytics.events.empty());
    EXPECT_FALSE(probe.reported());
}

// The timer state is shared with the tracker's timer, so a test can inspect it even after the
// tracker is destroyed. It must stay declared before tracker: members are initialised in
// declaration order, and the tracker's initialiser reads it.
struct SearchHarness : ReportingHarness {
    SearchHarness()
        : timerState(std::make_shared<ManualTimer::State>()),
          tracker(std::make_unique<SearchTracker>(telemetry, SorvelFeature::developer,
                                                  std::make_unique<ManualTimer>(timerState))) {}
    std::shared_ptr<ManualTimer::State> timerState;
    std::unique_ptr<SearchTracker> tracker;
};

TEST(SearchTracker, OneReportPerPauseWithThatQuerysCount) {
    SearchHarness h;
    // The search is reported only while this screen is open. Its own section_opened is cleared, so
    // that index 0 below is the search.
    h.telemetry.screenOpened(SorvelFeature::developer);
    h.analytics.events.clear();

    h.tracker->update("n", 40);
    h.tracker->update("no", 12);
    h.tracker->update("nod", 3);
    h.tracker->update("nod", 5);  // the count changed, the query did not: the wait goes on with 3
    // One start for each of "n", "no" and "nod"; the repeated "nod" adds none.
    EXPECT_EQ(h.timerState->starts, 3);
    ASSERT_TRUE(h.timerState->delay);
    EXPECT_EQ(*h.timerState->delay, std::chrono::milliseconds(700));
    EXPECT_TRUE(h.analytics.events.empty());

    ASSERT_TRUE(ManualTimer::fire(*h.timerState));
    ASSERT_EQ(h.analytics.events.size(), 1u);
    EXPECT_EQ(h.analytics.events[0].name, "feature_action");
    EXPECT_EQ(h.analytics.events[0].properties.at("feature"), P::text("developer"));
    EXPECT_EQ(h.analytics.events[0].properties.at("action"), P::text("search"));
    EXPECT_EQ(h.analytics.events[0].properties.at("result_count"), P::number(3));
    // The report counts as an action of the open screen, so it also appears in that screen's
    // action_count on exit.
    EXPECT_EQ(h.telemetry.activeScreen()->actionCount, 1);
    EXPECT_FALSE(ManualTimer::fire(*h.timerState));  // once only
}

TEST(SearchTracker, ClearingTheFieldReportsNothing) {
    SearchHarness h;
    h.telemetry.screenOpened(SorvelFeature::developer);
    h.analytics.events.clear();
    h.tracker->update("cache", 9);
    h.tracker->update("", 0);
    // False means that no call was pending: the empty query cancelled the wait begun by "cache".
    EXPECT_FALSE(ManualTimer::fire(*h.timerState));
    EXPECT_TRUE(h.analytics.events.empty());
}

// Both waits start and fire; just the report is withheld. The check has to be the tracker's own,
// because trackFeatureAction also sends actions for a feature whose screen is not open.
TEST(SearchTracker, OnlyWhileItsScreenIsTheOpenOne) {
    SearchHarness h;
    h.tracker->update("xcode", 2);  // no screen open
    ASSERT_TRUE(ManualTimer::fire(*h.timerState));
    h.telemetry.screenOpened(SorvelFeature::settings);  // another window is key
    h.tracker->update("xcode derived", 1);
    ASSERT_TRUE(ManualTimer::fire(*h.timerState));
    EXPECT_EQ(sent(h.analytics), (std::vector<Sent>{{"section_opened", "settings", ""}}));
}

TEST(SearchTracker, GoingAwayCancelsThePendingReport) {
    SearchHarness h;
    h.telemetry.screenOpened(SorvelFeature::developer);
    h.tracker->update("node", 4);
    // Destroying the tracker must cancel its timer, or the pending call would later run against an
    // object that is gone.
    h.tracker.reset();
    EXPECT_FALSE(ManualTimer::fire(*h.timerState));
    EXPECT_EQ(sent(h.analytics), (std::vector<Sent>{{"section_opened", "developer", ""}}));
}

}  // namespace
}  // namespace sorvel
