// Where cleanup feedback shows, and how cleanups and Home scans are counted.
#include "SorvelApp/Frame/Logic/CleanupFeedbackScope.h"
#include "SorvelApp/Frame/Logic/HomeScanReport.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using CleanupFeedback::BottomBar;
using P = SorvelTelemetryProperty;

const Uuid outcomeA = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const Uuid outcomeB = *Uuid::parse("0F9A2D44-7B1C-4E65-9F0A-1B2C3D4E5F60");

TEST(CleanupFeedback, ACleanupOnOneSectionShowsItsResultThereUntilTheUserLeaves) {
    CleanupFeedbackScope scope;
    CleanupFeedback::progressChanged(scope, true, "applications");
    EXPECT_EQ(scope.operationSection, "applications");
    EXPECT_EQ(CleanupFeedback::bottomBar(true, std::nullopt, "applications", scope), BottomBar::progress);
    CleanupFeedback::progressChanged(scope, true, "explore");  // more progress changes nothing
    EXPECT_EQ(scope.operationSection, "applications");

    EXPECT_TRUE(CleanupFeedback::outcomeChanged(scope, outcomeA, true, "applications"));
    EXPECT_EQ(scope, (CleanupFeedbackScope{std::nullopt, "applications", outcomeA}));
    EXPECT_EQ(CleanupFeedback::bottomBar(false, outcomeA, "applications", scope), BottomBar::resultNotice);
    EXPECT_EQ(CleanupFeedback::bottomBar(false, outcomeA, "explore", scope), BottomBar::nothing);

    // Leaving the section removes the notice for good.
    CleanupFeedback::dismissed(scope);
    EXPECT_EQ(CleanupFeedback::bottomBar(false, outcomeA, "applications", scope), BottomBar::nothing);
}

TEST(CleanupFeedback, TheStatesOfTheScope) {
    struct Row {
        const char* what;
        CleanupFeedbackScope before;
        std::function<void(CleanupFeedbackScope&)> event;
        CleanupFeedbackScope after;
    };
    const Row rows[] = {
        {"idle, progress reported",
         {},
         [](auto& s) { CleanupFeedback::progressChanged(s, true, "duplicates"); },
         {"duplicates", std::nullopt, std::nullopt}},
        {"idle, an absent progress value",
         {},
         [](auto& s) { CleanupFeedback::progressChanged(s, false, "duplicates"); },
         {}},
        {"operation recorded, outcome while elsewhere",
         {"applications", std::nullopt, std::nullopt},
         [](auto& s) { CleanupFeedback::outcomeChanged(s, outcomeA, true, "explore"); },
         {std::nullopt, "applications", std::nullopt}},
        {"no operation recorded, outcome arrives",
         {},
         [](auto& s) { CleanupFeedback::outcomeChanged(s, outcomeA, true, "duplicates"); },
         {std::nullopt, "duplicates", outcomeA}},
        {"result shown, next cleanup reports progress",
         {std::nullopt, "duplicates", outcomeA},
         [](auto& s) { CleanupFeedback::progressChanged(s, true, "developer"); },
         {"developer", std::nullopt, std::nullopt}},
        {"result shown, dismissed",
         {std::nullopt, "duplicates", outcomeA},
         [](auto& s) { CleanupFeedback::dismissed(s); },
         {}},
        {"an outcome without identifier",
         {"applications", std::nullopt, std::nullopt},
         [](auto& s) { CleanupFeedback::outcomeChanged(s, std::nullopt, true, "applications"); },
         {"applications", std::nullopt, std::nullopt}},
        {"an identifier without outcome",
         {"applications", std::nullopt, std::nullopt},
         [](auto& s) { CleanupFeedback::outcomeChanged(s, outcomeB, false, "applications"); },
         {"applications", std::nullopt, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CleanupFeedbackScope scope = row.before;
        row.event(scope);
        EXPECT_EQ(scope, row.after);
    }
}

TEST(CleanupFeedback, HomeNeverShowsANoticeAndBusyAlwaysShowsProgress) {
    const CleanupFeedbackScope onHome{std::nullopt, "overview", outcomeA};
    EXPECT_EQ(CleanupFeedback::bottomBar(false, outcomeA, "overview", onHome), BottomBar::nothing);
    EXPECT_EQ(CleanupFeedback::bottomBar(true, outcomeA, "overview", onHome), BottomBar::progress);
    // A notice shows only for the outcome it was scoped to.
    const CleanupFeedbackScope scoped{std::nullopt, "explore", outcomeA};
    EXPECT_EQ(CleanupFeedback::bottomBar(false, outcomeB, "explore", scoped), BottomBar::nothing);
    EXPECT_EQ(CleanupFeedback::bottomBar(false, std::nullopt, "explore", scoped), BottomBar::nothing);
}

TEST(CleanupFeedback, CleanupCompletedCountsEachStatus) {
    struct Row {
        CleanupOutcomeCounts counts;
        TelemetryProperties expected;
    };
    const Row rows[] = {
        {{outcomeA, 0, 0, 0, 0, 0},
         {{"requested_count", P::number(0)},
          {"deleted_count", P::number(0)},
          {"all_deleted", P::flag(false)},
          {"blocked_count", P::number(0)},
          {"failed_count", P::number(0)},
          {"unconfirmed_count", P::number(0)}}},
        // Three deleted, one blocked, one cancelled.
        {{outcomeA, 5, 3, 1, 0, 0},
         {{"requested_count", P::number(5)},
          {"deleted_count", P::number(3)},
          {"all_deleted", P::flag(false)},
          {"blocked_count", P::number(1)},
          {"failed_count", P::number(0)},
          {"unconfirmed_count", P::number(0)}}},
        {{outcomeA, 2, 2, 0, 0, 0},
         {{"requested_count", P::number(2)},
          {"deleted_count", P::number(2)},
          {"all_deleted", P::flag(true)},
          {"blocked_count", P::number(0)},
          {"failed_count", P::number(0)},
          {"unconfirmed_count", P::number(0)}}},
    };
    for (const Row& row : rows) EXPECT_EQ(CleanupFeedback::cleanupCompletedProperties(row.counts), row.expected);
}

TEST(CleanupFeedback, AnOutcomeIsCountedByStatus) {
    CleanupOutcome outcome;
    for (CleanupStatus status : {CleanupStatus::deleted, CleanupStatus::deleted, CleanupStatus::blocked,
                                 CleanupStatus::failed, CleanupStatus::unconfirmed, CleanupStatus::cancelled})
        outcome.entries.push_back({FileURL("/item"), status, "", 0});
    const CleanupOutcomeCounts counts = CleanupFeedback::counts(outcome);
    EXPECT_EQ(counts, (CleanupOutcomeCounts{outcome.id, 6, 2, 1, 1, 1}));
    EXPECT_FALSE(counts.allDeleted());
    outcome.entries.resize(2);
    EXPECT_TRUE(CleanupFeedback::counts(outcome).allDeleted());
}

TEST(HomeScanReport, CancelledFailedAndSucceeded) {
    EXPECT_EQ(HomeScanReport::finished(HomeScanTerminalState::cancelled, 12),
              (HomeScanReport{true, TelemetryOperationStatus::cancelled, {}}));
    EXPECT_EQ(HomeScanReport::finished(HomeScanTerminalState::none, std::nullopt),
              (HomeScanReport{false, TelemetryOperationStatus::failed, {{"result_count", P::number(0)}}}));
    EXPECT_EQ(HomeScanReport::finished(HomeScanTerminalState::failed, 4),
              (HomeScanReport{false, TelemetryOperationStatus::succeeded, {{"result_count", P::number(4)}}}));
}

}  // namespace
}  // namespace sorvel
