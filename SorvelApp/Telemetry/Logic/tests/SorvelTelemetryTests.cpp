/*
 * Checks how SorvelTelemetry turns consent, screens, actions and operations into events for the
 * analytics client. A harness supplies the stored defaults and a clock set by hand, and records
 * events, log lines and the starts and stops of both clients. Consent comes first in each path:
 * without it nothing reaches the client, no screen is remembered and no operation gets an
 * identifier. With it, properties pass through the schema's filter, and the expected events show
 * what is left. Opting out also clears the open screen and the running operations, so later calls
 * about them have no effect.
 */
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/Logic/TelemetryConsent.h"
#include "platform/PlatformInfo.h"

#include "TelemetryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sorvel {
namespace {

using namespace telemetry_testing;
using P = SorvelTelemetryProperty;

// Adds the two keys that every sent event carries, so that expectations list just the event's own
// properties. The literals tie the tests to a Linux build and to schemaVersion 3; raising that
// constant means changing the number here too.
TelemetryProperties fixed(TelemetryProperties properties) {
    properties.emplace("platform", P::text("linux"));
    properties.emplace("schema_version", P::number(3));
    return properties;
}

std::vector<std::string> names(const std::vector<TrackedEvent>& events) {
    std::vector<std::string> result;
    for (const auto& event : events) result.push_back(event.name);
    return result;
}

// Looks for one exact, whole line anywhere in the log, so it proves neither the order of lines nor
// how often one was written.
bool logged(const TelemetryHarness& h, std::string_view line) {
    return std::find(h.log.begin(), h.log.end(), line) != h.log.end();
}

// A harness whose analytics switch is on and whose client is started.
struct StartedHarness : TelemetryHarness {
    StartedHarness() {
        // Consent given this way stores the switch and starts the client, but sends no
        // app_launched as appDidStart would.
        telemetry.setConsent(true, false);
        analytics.events.clear();
    }
};

// A stored switch wins; without one, the unfinished onboarding of a new installation means on and
// a finished one means off. The last two rows store the opposite of what that default would give,
// so they fail if the default overrides a stored choice.
TEST(SorvelTelemetryConsent, LaunchDecidesTheStoredSwitch) {
    struct Row {
        const char* what;
        std::optional<bool> storedSwitch;
        bool onboardingCompleted;
        bool expectedSwitch;
    };
    const Row rows[] = {
        {"new installation: on by default", std::nullopt, false, true},
        {"onboarding finished without a choice: off", std::nullopt, true, false},
        {"stored on stays on", true, true, true},
        {"stored off stays off", false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TelemetryHarness h;
        if (row.storedSwitch) h.defaults.set(TelemetryConsent::analyticsKey, *row.storedSwitch);
        if (row.onboardingCompleted) h.defaults.set(TelemetryConsent::onboardingCompletedKey, 1);
        h.telemetry.appDidStart();

        // The decision is written back even when it came from the default. Later launches then
        // find a stored value, and finishing the onboarding no longer changes the outcome.
        ASSERT_TRUE(h.defaults.object(TelemetryConsent::analyticsKey));
        EXPECT_EQ(h.defaults.object(TelemetryConsent::analyticsKey)->boolValue(), row.expectedSwitch);
        EXPECT_EQ(h.telemetry.trackingActive.get(), row.expectedSwitch);
        EXPECT_EQ(h.telemetry.analyticsStarted(), row.expectedSwitch);
        EXPECT_EQ(h.analytics.starts, row.expectedSwitch ? 1 : 0);
        EXPECT_EQ(h.telemetry.connectionStatus.get(),
                  row.expectedSwitch ? SorvelTelemetry::statusOn : SorvelTelemetry::statusNotConnected);
        // "app_launched" is always logged, and only sent with consent.
        EXPECT_TRUE(logged(h, "Event: app_launched"));
        if (row.expectedSwitch) {
            ASSERT_EQ(h.analytics.events.size(), 1u);
            EXPECT_EQ(h.analytics.events[0],
                      (TrackedEvent{"app_launched",
                                    fixed({{"architecture", P::text(std::string(PlatformInfo::architecture()))}})}));
        } else {
            EXPECT_TRUE(h.analytics.events.empty());
        }
        // The crash switch gets no default.
        EXPECT_FALSE(h.defaults.object(TelemetryConsent::crashDiagnosticsKey));
        EXPECT_EQ(h.crash.starts, 0);
    }
}

// Until appDidStart or setConsent has run, the switch has no stored value, and that counts as off
// for each kind of call.
TEST(SorvelTelemetryConsent, UnsetBeforeLaunchSendsNothing) {
    TelemetryHarness h;
    EXPECT_FALSE(h.telemetry.trackingActive.get());
    EXPECT_EQ(h.telemetry.connectionStatus.get(), SorvelTelemetry::statusNotConnected);
    h.telemetry.track(TelemetryEvent::homeScanStarted);
    h.telemetry.trackFeatureAction(SorvelFeature::explore, TelemetryAction::inspect);
    h.telemetry.screenOpened(SorvelFeature::explore);
    // Callers get no identifier here and may pass that empty result on to finishOperation, which
    // ignores it.
    EXPECT_FALSE(h.telemetry.startOperation(SorvelFeature::explore, SorvelOperation::folderScan));
    EXPECT_TRUE(h.analytics.events.empty());
    EXPECT_FALSE(h.telemetry.activeScreen());
    // Just track writes its line without consent; the action, screen and operation calls leave no
    // trace in the log.
    EXPECT_EQ(h.log, (std::vector<std::string>{"Event: home_scan_started"}));
    // Reading an unset switch must not store a default, or the launch decision would later take it
    // for the user's choice.
    EXPECT_FALSE(h.defaults.object(TelemetryConsent::analyticsKey));
}

// The stored value is read again for each event and not remembered from setConsent. False and
// missing both block sending, and once true is stored again the next event goes out without
// another setConsent.
TEST(SorvelTelemetryConsent, SwitchReadAtEveryDecision) {
    StartedHarness h;
    // Turned off behind the object's back (another process, or a settings write not yet applied): nothing
    // more is handed to the client.
    h.defaults.set(TelemetryConsent::analyticsKey, false);
    h.telemetry.track(TelemetryEvent::homeScanStarted);
    EXPECT_TRUE(h.analytics.events.empty());
    h.defaults.removeObject(TelemetryConsent::analyticsKey);
    h.telemetry.track(TelemetryEvent::homeScanStarted);
    EXPECT_TRUE(h.analytics.events.empty());
    h.defaults.set(TelemetryConsent::analyticsKey, true);
    h.telemetry.track(TelemetryEvent::homeScanStarted);
    EXPECT_EQ(h.analytics.events.size(), 1u);
}

TEST(SorvelTelemetryConsent, OnTwiceStartsOnceAndOffWhileStoppedIsQuiet) {
    TelemetryHarness h;
    h.telemetry.setConsent(false, false);
    // A client that was never started is not stopped, and the log stays empty as well.
    EXPECT_EQ(h.analytics.stops, 0);
    EXPECT_EQ(h.telemetry.connectionStatus.get(), SorvelTelemetry::statusNotConnected);
    EXPECT_TRUE(h.log.empty());
    // A queue left on disk by an earlier run goes when the switch is found off.
    EXPECT_EQ(h.analytics.discards, 1);

    h.telemetry.setConsent(true, false);
    h.telemetry.setConsent(true, false);
    // The second call finds the client running, so it neither starts it again nor logs a second
    // line.
    EXPECT_EQ(h.analytics.starts, 1);
    EXPECT_EQ(h.log, (std::vector<std::string>{"Anonymous product analytics enabled"}));

    h.telemetry.setConsent(false, false);
    EXPECT_EQ(h.analytics.stops, 1);
    EXPECT_FALSE(h.telemetry.trackingActive.get());
    // This status differs from the one at the top of the test: statusOff follows a client that was
    // running, statusNotConnected one that never started.
    EXPECT_EQ(h.telemetry.connectionStatus.get(), SorvelTelemetry::statusOff);
    EXPECT_TRUE(logged(h, "Anonymous product analytics disabled"));

    // Opting in again initialises the client anew.
    h.telemetry.setConsent(true, false);
    EXPECT_EQ(h.analytics.starts, 2);
}

TEST(SorvelTelemetryConsent, WithoutAnAnalyticsClientNothingStarts) {
    TelemetryHarness h(/*withAnalytics=*/false);
    EXPECT_FALSE(h.telemetry.analyticsConfigured.get());
    h.telemetry.appDidStart();
    h.telemetry.setConsent(true, false);
    // Consent alone does not make tracking active; without a client the flag stays false even
    // though the switch was turned on.
    EXPECT_FALSE(h.telemetry.trackingActive.get());
    EXPECT_EQ(h.telemetry.connectionStatus.get(), SorvelTelemetry::statusNotConnected);
}

TEST(SorvelTelemetryConsent, WithoutAnEndpointANewInstallationSaysAnalyticsIsOff) {
    TelemetryHarness h;
    h.analytics.configured = false;
    // A separate object is needed because analyticsConfigured is checked straight after
    // construction, and the harness built its own while the client was still configured. Both
    // share the same client and defaults, but just this one is started.
    SorvelTelemetry telemetry(&h.analytics, nullptr, h.defaults);
    EXPECT_FALSE(telemetry.analyticsConfigured.get());
    telemetry.appDidStart();
    EXPECT_FALSE(telemetry.trackingActive.get());
    EXPECT_EQ(h.analytics.starts, 0);
    EXPECT_EQ(telemetry.connectionStatus.get(), SorvelTelemetry::statusNotConnected);
    EXPECT_TRUE(h.analytics.events.empty());
}

TEST(SorvelTelemetryConsent, CrashReportingFollowsItsOwnSwitch) {
    TelemetryHarness h;
    EXPECT_TRUE(h.telemetry.crashReportingConfigured.get());
    // Launching turns analytics on for a new installation, yet crash reporting has to stay off
    // until it is asked for.
    h.telemetry.appDidStart();
    EXPECT_FALSE(h.telemetry.crashReportingStarted());

    h.telemetry.setConsent(true, true);
    h.telemetry.setConsent(true, true);
    // Two identical calls give one start, as with analytics.
    EXPECT_EQ(h.crash.starts, 1);
    EXPECT_TRUE(logged(h, "Crash diagnostics enabled"));
    h.telemetry.setConsent(true, false);
    EXPECT_EQ(h.crash.closes, 1);
    EXPECT_FALSE(h.telemetry.crashReportingStarted());
    EXPECT_TRUE(logged(h, "Crash diagnostics disabled"));

    TelemetryHarness unavailable(true, /*withCrashReporting=*/false);
    EXPECT_FALSE(unavailable.telemetry.crashReportingConfigured.get());
    // Asking for crash reporting without a reporter is allowed and has no effect.
    unavailable.telemetry.setConsent(false, true);
    EXPECT_FALSE(unavailable.telemetry.crashReportingStarted());
}

// Consent is withdrawn while a screen and an operation are open, and neither may send a closing
// event at that moment.
TEST(SorvelTelemetryConsent, OptingOutForgetsTheOpenScreenAndOperations) {
    StartedHarness h;
    h.telemetry.screenOpened(SorvelFeature::explore);
    const auto operation = h.telemetry.startOperation(SorvelFeature::explore, SorvelOperation::folderScan);
    ASSERT_TRUE(operation);
    h.analytics.events.clear();

    h.telemetry.setConsent(false, false);
    EXPECT_FALSE(h.telemetry.activeScreen());
    EXPECT_TRUE(h.telemetry.operations().empty());
    EXPECT_TRUE(h.analytics.events.empty());

    h.telemetry.setConsent(true, false);
    // The old identifier is unknown after the opt-out, even with consent given again. If it were
    // kept, the finish would report a duration that includes the time without consent.
    h.telemetry.finishOperation(operation, TelemetryOperationStatus::succeeded);
    h.telemetry.screenExited(SorvelFeature::explore, "focus_lost");
    EXPECT_TRUE(h.analytics.events.empty());
}

TEST(SorvelTelemetryConsent, PublishedValuesAnnounceEveryAssignment) {
    TelemetryHarness h;
    std::vector<std::string> heard;
    auto configured = h.telemetry.analyticsConfigured.observeChanges([&](bool) { heard.push_back("configured"); });
    auto crash = h.telemetry.crashReportingConfigured.observeChanges([&](bool) { heard.push_back("crash"); });
    auto tracking = h.telemetry.trackingActive.observeChanges([&](bool) { heard.push_back("tracking"); });
    auto status = h.telemetry.connectionStatus.observeChanges([&](const std::string&) { heard.push_back("status"); });
    h.telemetry.setConsent(true, false);
    // The order is part of the expectation: trackingActive is assigned before connectionStatus, so
    // a listener on the status can already read the new tracking value. The two configured values
    // are not assigned by a consent change and stay silent.
    EXPECT_EQ(heard, (std::vector<std::string>{"tracking", "status"}));
    h.telemetry.sendTestEvent();
    EXPECT_EQ(heard.back(), "status");
    EXPECT_EQ(h.telemetry.connectionStatus.get(), SorvelTelemetry::statusTestSent);
}

TEST(SorvelTelemetryTracking, OnlyValidEventsReachTheClient) {
    StartedHarness h;
    // The required all_deleted is missing, so the whole event is dropped; this is why five calls
    // give four events below.
    h.telemetry.track(TelemetryEvent::cleanupCompleted,
                      {{"requested_count", P::number(2)}, {"deleted_count", P::number(2)}});
    // The value is not an accepted route, but route is optional here, so the event goes out
    // without it.
    h.telemetry.track(TelemetryEvent::onboardingCompleted, {{"route", P::text("settings")}});
    // The number itself would be valid, but this event allows no properties, so it is sent with
    // the fixed ones alone.
    h.telemetry.track(TelemetryEvent::homeScanStarted, {{"result_count", P::number(4)}});
    // Each bad property falls by itself: -1 is negative and "true" is text where a flag is needed.
    // The selected_count of 2 survives.
    h.telemetry.trackFeatureAction(
        SorvelFeature::explore, TelemetryAction::inspect,
        {{"result_count", P::number(-1)}, {"enabled", P::text("true")}, {"selected_count", P::number(2)}});
    // The feature argument wins over a "feature" passed among the properties, so the event says
    // explore and not overview.
    h.telemetry.trackFeatureAction(SorvelFeature::explore, TelemetryAction::zoomIn, {{"feature", P::text("overview")}});

    EXPECT_EQ(h.analytics.events,
              (std::vector<TrackedEvent>{
                  {"onboarding_completed", fixed({})},
                  {"home_scan_started", fixed({})},
                  {"feature_action", fixed({{"feature", P::text("explore")},
                                            {"action", P::text("inspect")},
                                            {"selected_count", P::number(2)}})},
                  {"feature_action", fixed({{"feature", P::text("explore")}, {"action", P::text("zoom_in")}})},
              }));
    // Every call is logged, the dropped one too.
    EXPECT_TRUE(logged(h, "Event: cleanup_completed"));
}

TEST(SorvelTelemetryTracking, ScreensOpenCloseAndCountTheirActions) {
    StartedHarness h;
    h.clock = 100;
    h.telemetry.screenOpened(SorvelFeature::explore);
    h.clock = 101;
    // The opening time stays at 100 as well, which the duration below depends on.
    h.telemetry.screenOpened(SorvelFeature::explore);  // the same screen: nothing new
    h.telemetry.trackFeatureAction(SorvelFeature::explore, TelemetryAction::inspect);
    // It is sent like the others but leaves explore's count alone, so three actions are sent and
    // two are counted.
    h.telemetry.trackFeatureAction(SorvelFeature::developer, TelemetryAction::search);  // another feature's
    h.telemetry.trackFeatureAction(SorvelFeature::explore, TelemetryAction::zoomIn,
                                   {{"result_count", P::text("x")}});  // counted, though a property drops
    h.clock = 102.5;
    // Opening another screen closes the current one first, with the reason "navigation"; callers
    // need not send that exit themselves.
    h.telemetry.screenOpened(SorvelFeature::history);
    // Explore is already closed by now. The feature is compared with the open screen, so a late
    // exit cannot close history by mistake.
    h.telemetry.screenExited(SorvelFeature::explore, "focus_lost");  // not the open screen: nothing

    EXPECT_EQ(names(h.analytics.events),
              (std::vector<std::string>{"section_opened", "feature_action", "feature_action", "feature_action",
                                        "section_exited", "section_opened"}));
    // The duration runs from the first opening: 102.5 - 100 = 2.5 s, hence 2500 ms. Counting from
    // the repeated call at 101 would give 1500.
    EXPECT_EQ(h.analytics.events[4].properties, fixed({{"section", P::text("explore")},
                                                       {"duration_ms", P::number(2500)},
                                                       {"action_count", P::number(2)},
                                                       {"reason", P::text("navigation")}}));
    EXPECT_EQ(h.analytics.events[5].properties, fixed({{"section", P::text("history")}}));
    // The new screen starts at the moment of the change and with a count of 0, so nothing carries
    // over from explore.
    EXPECT_EQ(h.telemetry.activeScreen(), (SorvelTelemetry::ActiveScreen{SorvelFeature::history, 102.5, 0}));

    h.clock = 103;
    h.telemetry.screenExited(SorvelFeature::history, "focus_lost");
    EXPECT_FALSE(h.telemetry.activeScreen());
    EXPECT_EQ(h.analytics.events.back().properties, fixed({{"section", P::text("history")},
                                                           {"duration_ms", P::number(500)},
                                                           {"action_count", P::number(0)},
                                                           {"reason", P::text("focus_lost")}}));
}

// One start is matched by at most one finish, and the identifier ties the two events together. The
// finish takes feature and operation from the start, since the caller passes neither again.
TEST(SorvelTelemetryTracking, OperationsAreBracketedOnce) {
    StartedHarness h;
    h.clock = 50;
    const auto identifier = h.telemetry.startOperation(SorvelFeature::duplicates, SorvelOperation::duplicateAnalysis);
    ASSERT_TRUE(identifier);
    const std::string id = identifier->uuidString();
    EXPECT_EQ(id.size(), 36u);  // the standard form, upper-case
    EXPECT_TRUE(std::none_of(id.begin(), id.end(), [](char c) { return c >= 'a' && c <= 'f'; }));

    // 51.2345 - 50 is 1.2345 s or 1234.5 ms, and the fraction is cut off, which gives 1234.
    h.clock = 51.2345;
    // The status argument wins over the "status" among the properties, so "cancelled" is sent. The
    // negative unreadable_count is dropped without losing the event, because that key is optional.
    h.telemetry.finishOperation(
        identifier, TelemetryOperationStatus::cancelled,
        {{"status", P::text("succeeded")}, {"result_count", P::number(7)}, {"unreadable_count", P::number(-3)}});
    // The first finish removed the operation. This call, the empty identifier and the unknown
    // random one all send nothing, so callers need not track whether an operation is still open.
    h.telemetry.finishOperation(identifier, TelemetryOperationStatus::succeeded);  // finished already
    h.telemetry.finishOperation(std::nullopt, TelemetryOperationStatus::failed);
    h.telemetry.finishOperation(Uuid::random(), TelemetryOperationStatus::failed);

    ASSERT_EQ(h.analytics.events.size(), 2u);
    EXPECT_EQ(h.analytics.events[0],
              (TrackedEvent{"operation_started", fixed({{"feature", P::text("duplicates")},
                                                        {"operation", P::text("duplicate_analysis")},
                                                        {"operation_id", P::text(id)}})}));
    EXPECT_EQ(h.analytics.events[1],
              (TrackedEvent{"operation_finished", fixed({{"feature", P::text("duplicates")},
                                                         {"operation", P::text("duplicate_analysis")},
                                                         {"operation_id", P::text(id)},
                                                         {"status", P::text("cancelled")},
                                                         {"duration_ms", P::number(1234)},
                                                         {"result_count", P::number(7)}})}));
}

// The clamp matters beyond tidy numbers: the schema rejects negative values, and duration_ms is
// required when a screen or operation ends, so a clock that went backwards would cost the whole
// event. 90,000 s exceeds the day of 86,400 s and becomes 86,400,000 ms, 5 - 10 becomes 0, and
// 0.0009 s is 0.9 ms, cut to 0.
TEST(SorvelTelemetryTracking, DurationsAreClampedToZeroAndOneDay) {
    TelemetryHarness h;
    struct Row {
        double start;
        double now;
        std::int64_t milliseconds;
    };
    const Row rows[] = {
        {0, 90'000, 86'400'000}, {0, 86'400, 86'400'000}, {10, 5, 0}, {0, 1.2345, 1234}, {3, 3, 0}, {0, 0.0009, 0},
    };
    for (const Row& row : rows) {
        h.clock = row.now;
        EXPECT_EQ(h.telemetry.durationMilliseconds(row.start), row.milliseconds) << row.start << " → " << row.now;
    }
}

TEST(SorvelTelemetryTracking, ConnectionTest) {
    TelemetryHarness h;
    h.telemetry.sendTestEvent();  // tracking off: nothing, status unchanged
    EXPECT_EQ(h.analytics.flushes, 0);
    EXPECT_TRUE(h.log.empty());
    EXPECT_EQ(h.telemetry.connectionStatus.get(), SorvelTelemetry::statusNotConnected);

    // Both switches are turned on, because the connection test flushes the crash client as well as
    // the analytics client.
    h.telemetry.setConsent(true, true);
    h.telemetry.sendTestEvent();
    // The record was not cleared after the consent call, so a size of 1 also shows that opting in
    // sends no event of its own.
    ASSERT_EQ(h.analytics.events.size(), 1u);
    EXPECT_EQ(h.analytics.events[0],
              (TrackedEvent{"analytics_connection_test", fixed({{"verification", P::flag(true)}})}));
    EXPECT_EQ(h.analytics.flushes, 1);
    // One flush with a limit of two seconds is expected; the list would show a second flush or
    // another limit.
    EXPECT_EQ(h.crash.flushTimeouts, (std::vector<std::chrono::milliseconds>{std::chrono::seconds(2)}));
    EXPECT_EQ(h.telemetry.connectionStatus.get(), SorvelTelemetry::statusTestSent);
    // Pins just the beginning of the text, so the rest of the message can change without breaking
    // this test.
    EXPECT_TRUE(h.telemetry.connectionStatus.get().starts_with("Test event queued and flush requested."));
}

}  // namespace
}  // namespace sorvel
