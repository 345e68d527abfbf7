#include "SorvelApp/Telemetry/Logic/SorvelFeature.h"
#include "SorvelApp/Telemetry/Logic/SorvelOperation.h"
#include "SorvelApp/Telemetry/Logic/TelemetryAction.h"
#include "SorvelApp/Telemetry/Logic/TelemetryOperationStatus.h"
#include "SorvelApp/Telemetry/Logic/TelemetrySchema.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace sorvel {
namespace {

using P = SorvelTelemetryProperty;

template <typename Enum, std::size_t N, typename Parse>
std::vector<std::string> roundTrip(const std::array<Enum, N>& cases, Parse parse) {
    std::vector<std::string> names;
    for (Enum value : cases) {
        names.emplace_back(rawValue(value));
        EXPECT_EQ(parse(rawValue(value)), value) << rawValue(value);
    }
    return names;
}

TEST(TelemetryVocabulary, RawValuesInDeclarationOrderAndBack) {
    EXPECT_EQ(roundTrip(SorvelFeatures::allCases, sorvelFeature),
              (std::vector<std::string>{"overview", "explore", "applications", "cleanup", "duplicates", "developer",
                                        "ssd", "activity", "history", "settings", "onboarding_welcome",
                                        "onboarding_access", "onboarding_scan"}));
    EXPECT_EQ(
        roundTrip(SorvelOperations::allCases, sorvelOperation),
        (std::vector<std::string>{"folder_scan", "home_scan", "duplicate_analysis", "app_inventory", "app_inspection",
                                  "app_update", "relocation_prepare", "relocation_copy", "relocation_activate",
                                  "relocation_rollback", "developer_scan", "tool_command"}));
    EXPECT_EQ(roundTrip(TelemetryOperationStatuses::allCases, telemetryOperationStatus),
              (std::vector<std::string>{"succeeded", "failed", "cancelled", "blocked"}));
    EXPECT_EQ(roundTrip(TelemetryEvents::allCases, telemetryEvent),
              (std::vector<std::string>{"app_launched", "onboarding_completed", "section_opened", "home_scan_started",
                                        "home_scan_cancelled", "cleanup_completed", "section_exited", "feature_action",
                                        "operation_started", "operation_finished", "analytics_connection_test"}));

    const auto actions = roundTrip(TelemetryActions::allCases, telemetryAction);
    ASSERT_EQ(actions.size(), 52u);
    EXPECT_EQ(actions.front(), "inspect");
    EXPECT_EQ(actions[9], "select_all");
    EXPECT_EQ(actions[25], "tools_expanded");
    EXPECT_EQ(actions.back(), "run_command");
    EXPECT_EQ(std::set<std::string>(actions.begin(), actions.end()).size(), 52u);
    EXPECT_EQ(rawValue(TelemetryAction::menuBarMonitor), "menu_bar_monitor");
}

TEST(TelemetryVocabulary, ParsingIsExact) {
    for (std::string_view text : {"Explore", "explore ", " explore", "EXPLORE", "", "onboardingWelcome"}) {
        EXPECT_FALSE(sorvelFeature(text)) << text;
    }
    EXPECT_FALSE(sorvelOperation("folderScan"));
    EXPECT_FALSE(telemetryAction("selectAll"));
    EXPECT_FALSE(telemetryAction("Search"));
    EXPECT_FALSE(telemetryOperationStatus("canceled"));
    EXPECT_FALSE(telemetryEvent("App_launched"));
}

TEST(TelemetrySchema, KeysPerEvent) {
    using S = std::set<std::string_view>;
    struct Row {
        TelemetryEvent event;
        S required;
        S allowed;
    };
    const std::vector<Row> rows{
        {TelemetryEvent::appLaunched, {}, {"architecture"}},
        {TelemetryEvent::onboardingCompleted, {}, {"route"}},
        {TelemetryEvent::sectionOpened, {"section"}, {"section"}},
        {TelemetryEvent::homeScanStarted, {}, {}},
        {TelemetryEvent::homeScanCancelled, {}, {}},
        {TelemetryEvent::cleanupCompleted,
         {"requested_count", "deleted_count", "all_deleted"},
         {"requested_count", "deleted_count", "all_deleted", "blocked_count", "failed_count", "unconfirmed_count"}},
        {TelemetryEvent::sectionExited,
         {"section", "duration_ms", "action_count", "reason"},
         {"section", "duration_ms", "action_count", "reason"}},
        {TelemetryEvent::featureAction,
         {"feature", "action"},
         {"feature", "action", "result_count", "selected_count", "enabled", "compatible"}},
        {TelemetryEvent::operationStarted,
         {"feature", "operation", "operation_id"},
         {"feature", "operation", "operation_id"}},
        {TelemetryEvent::operationFinished,
         {"feature", "operation", "operation_id", "status", "duration_ms"},
         {"feature", "operation", "operation_id", "status", "duration_ms", "result_count", "unreadable_count"}},
        {TelemetryEvent::analyticsConnectionTest, {}, {"verification"}},
    };
    ASSERT_EQ(rows.size(), TelemetryEvents::allCases.size());
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(TelemetrySchema::eventName(row.event)));
        EXPECT_EQ(TelemetrySchema::requiredProperties(row.event), row.required);
        EXPECT_EQ(TelemetrySchema::allowedProperties(row.event), row.allowed);
    }
}

TEST(TelemetrySchema, PropertyValidation) {
    struct Row {
        const char* key;
        P value;
        TelemetryEvent event;
        bool valid;
    };
    const Row rows[] = {
        // Numbers: not negative, number keys only.
        {"duration_ms", P::number(0), TelemetryEvent::sectionExited, true},
        {"duration_ms", P::number(-1), TelemetryEvent::sectionExited, false},
        {"duration_ms", P::text("5"), TelemetryEvent::sectionExited, false},
        {"duration_ms", P::flag(true), TelemetryEvent::sectionExited, false},
        {"action_count", P::number(INT64_MAX), TelemetryEvent::sectionExited, true},
        {"result_count", P::number(3), TelemetryEvent::featureAction, true},
        {"result_count", P::number(3), TelemetryEvent::operationFinished, true},
        {"result_count", P::number(3), TelemetryEvent::cleanupCompleted, false},
        {"result_count", P::number(3), TelemetryEvent::operationStarted, false},
        {"result_count", P::number(3), TelemetryEvent::sectionExited, false},
        {"deleted_count", P::number(INT64_MIN), TelemetryEvent::cleanupCompleted, false},
        {"unconfirmed_count", P::number(2), TelemetryEvent::cleanupCompleted, true},
        // Flags: flag keys only.
        {"all_deleted", P::flag(false), TelemetryEvent::cleanupCompleted, true},
        {"all_deleted", P::number(1), TelemetryEvent::cleanupCompleted, false},
        {"all_deleted", P::text("true"), TelemetryEvent::cleanupCompleted, false},
        {"enabled", P::flag(true), TelemetryEvent::featureAction, true},
        {"enabled", P::text("yes"), TelemetryEvent::featureAction, false},
        {"verification", P::flag(true), TelemetryEvent::analyticsConnectionTest, true},
        {"verification", P::flag(true), TelemetryEvent::featureAction, false},
        // Feature and section texts.
        {"section", P::text("settings"), TelemetryEvent::sectionOpened, true},
        {"section", P::text("Explore"), TelemetryEvent::sectionOpened, false},
        {"section", P::text("explore "), TelemetryEvent::sectionOpened, false},
        {"section", P::number(1), TelemetryEvent::sectionOpened, false},
        {"feature", P::text("onboarding_scan"), TelemetryEvent::featureAction, true},
        {"feature", P::text("files"), TelemetryEvent::featureAction, false},
        {"feature", P::text("explore"), TelemetryEvent::sectionOpened, false},
        // Actions, operations, statuses.
        {"action", P::text("zoom_in"), TelemetryEvent::featureAction, true},
        {"action", P::text("zoomIn"), TelemetryEvent::featureAction, false},
        {"operation", P::text("tool_command"), TelemetryEvent::operationStarted, true},
        {"operation", P::text("Tool_command"), TelemetryEvent::operationStarted, false},
        {"status", P::text("blocked"), TelemetryEvent::operationFinished, true},
        {"status", P::text("canceled"), TelemetryEvent::operationFinished, false},
        {"status", P::text("Succeeded"), TelemetryEvent::operationFinished, false},
        // Operation identifiers: the 8-4-4-4-12 form, either letter case, nothing around it.
        {"operation_id", P::text("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), TelemetryEvent::operationStarted, true},
        {"operation_id", P::text("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), TelemetryEvent::operationStarted, true},
        {"operation_id", P::text("E621E1F8C36C495A93FC0C247A3E6E5F"), TelemetryEvent::operationStarted, false},
        {"operation_id", P::text(" E621E1F8-C36C-495A-93FC-0C247A3E6E5F"), TelemetryEvent::operationStarted, false},
        {"operation_id", P::text("{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}"), TelemetryEvent::operationStarted, false},
        {"operation_id", P::text("E621E1F8-C36C-495A-93FC-0C247A3E6E5G"), TelemetryEvent::operationStarted, false},
        {"operation_id", P::text("E621E1F-8C36C-495A-93FC-0C247A3E6E5F"), TelemetryEvent::operationStarted, false},
        // The fixed value lists.
        {"reason", P::text("closed"), TelemetryEvent::sectionExited, true},
        {"reason", P::text("navigation"), TelemetryEvent::sectionExited, true},
        {"reason", P::text("focus_lost"), TelemetryEvent::sectionExited, true},
        {"reason", P::text("Closed"), TelemetryEvent::sectionExited, false},
        {"architecture", P::text("x86_64"), TelemetryEvent::appLaunched, true},
        {"architecture", P::text("arm64"), TelemetryEvent::appLaunched, true},
        {"architecture", P::text("other"), TelemetryEvent::appLaunched, true},
        {"architecture", P::text("aarch64"), TelemetryEvent::appLaunched, false},
        {"route", P::text("start_scan"), TelemetryEvent::onboardingCompleted, true},
        {"route", P::text("explore"), TelemetryEvent::onboardingCompleted, true},
        {"route", P::text("settings"), TelemetryEvent::onboardingCompleted, false},
        // Keys outside the table, and the fixed keys, are never valid.
        {"platform", P::text("linux"), TelemetryEvent::appLaunched, false},
        {"schema_version", P::number(3), TelemetryEvent::appLaunched, false},
        {"path", P::text("/home/someone"), TelemetryEvent::featureAction, false},
        {"section", P::text("overview"), TelemetryEvent::homeScanStarted, false},
        {"result_count", P::number(1), TelemetryEvent::homeScanCancelled, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TelemetrySchema::isValidProperty(row.key, row.value, row.event), row.valid)
            << row.key << " for " << TelemetrySchema::eventName(row.event);
    }
}

TEST(TelemetrySchema, InvalidPropertiesDropAndMissingRequiredDropTheEvent) {
    struct Row {
        const char* what;
        TelemetryEvent event;
        TelemetryProperties given;
        std::optional<TelemetryProperties> kept;
    };
    const std::vector<Row> rows{
        {"section not a feature: required key lost",
         TelemetryEvent::sectionOpened,
         {{"section", P::text("files")}},
         std::nullopt},
        {"negative result count dropped",
         TelemetryEvent::featureAction,
         {{"feature", P::text("explore")}, {"action", P::text("inspect")}, {"result_count", P::number(-1)}},
         TelemetryProperties{{"feature", P::text("explore")}, {"action", P::text("inspect")}}},
        {"feature differing only in case",
         TelemetryEvent::featureAction,
         {{"feature", P::text("Explore")}, {"action", P::text("inspect")}},
         std::nullopt},
        {"status not one of four",
         TelemetryEvent::operationFinished,
         {{"feature", P::text("explore")},
          {"operation", P::text("folder_scan")},
          {"operation_id", P::text("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")},
          {"status", P::text("done")},
          {"duration_ms", P::number(5)}},
         std::nullopt},
        {"bare event keeps nothing",
         TelemetryEvent::homeScanStarted,
         {{"section", P::text("overview")}, {"result_count", P::number(2)}},
         TelemetryProperties{}},
        {"architecture outside the three",
         TelemetryEvent::appLaunched,
         {{"architecture", P::text("riscv64")}},
         TelemetryProperties{}},
        {"architecture kept",
         TelemetryEvent::appLaunched,
         {{"architecture", P::text("x86_64")}},
         TelemetryProperties{{"architecture", P::text("x86_64")}}},
        {"route outside the two",
         TelemetryEvent::onboardingCompleted,
         {{"route", P::text("settings")}},
         TelemetryProperties{}},
        {"number key as a flag",
         TelemetryEvent::cleanupCompleted,
         {{"requested_count", P::number(2)},
          {"deleted_count", P::number(2)},
          {"all_deleted", P::flag(true)},
          {"failed_count", P::flag(false)}},
         TelemetryProperties{
             {"requested_count", P::number(2)}, {"deleted_count", P::number(2)}, {"all_deleted", P::flag(true)}}},
        {"cleanup without all_deleted",
         TelemetryEvent::cleanupCompleted,
         {{"requested_count", P::number(2)}, {"deleted_count", P::number(2)}},
         std::nullopt},
        {"section_exited missing its reason",
         TelemetryEvent::sectionExited,
         {{"section", P::text("explore")}, {"duration_ms", P::number(10)}, {"action_count", P::number(0)}},
         std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TelemetrySchema::validProperties(row.event, row.given), row.kept) << row.what;
    }
}

TEST(TelemetrySchema, OutgoingAddsPlatformAndSchemaVersion) {
    const auto outgoing = TelemetrySchema::outgoingProperties(TelemetryEvent::homeScanCancelled, {});
    ASSERT_TRUE(outgoing);
    EXPECT_EQ(*outgoing, (TelemetryProperties{{"platform", P::text("linux")}, {"schema_version", P::number(3)}}));

    // A caller can neither supply nor override them.
    const auto overridden = TelemetrySchema::outgoingProperties(
        TelemetryEvent::sectionOpened,
        {{"section", P::text("history")}, {"platform", P::text("macos")}, {"schema_version", P::number(9)}});
    ASSERT_TRUE(overridden);
    EXPECT_EQ(*overridden,
              (TelemetryProperties{
                  {"section", P::text("history")}, {"platform", P::text("linux")}, {"schema_version", P::number(3)}}));

    EXPECT_FALSE(TelemetrySchema::outgoingProperties(TelemetryEvent::sectionOpened, {}));
}

}  // namespace
}  // namespace sorvel
