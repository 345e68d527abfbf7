// The guide's answers in their stored form, the plan built from them, and the findings of its first scan.
#include "SorvelApp/Onboarding/Logic/SorvelOnboardingFindings.h"
#include "SorvelApp/Onboarding/Logic/SorvelOnboardingModel.h"

#include <gtest/gtest.h>

namespace sorvel {
namespace {

using Goal = SorvelOnboardingGoal;
using Pain = SorvelOnboardingPain;
namespace Stored = SorvelOnboardingStored;

TEST(SorvelOnboardingModel, StepsAndGoalsReadOnlyExactValues) {
    EXPECT_EQ(onboardingStep(0), SorvelOnboardingStep::welcome);
    EXPECT_EQ(onboardingStep(7), SorvelOnboardingStep::results);
    for (int raw : {-1, 8, 100}) EXPECT_EQ(onboardingStep(raw), std::nullopt) << raw;
    EXPECT_EQ(onboardingGoal("free_space_fast"), Goal::freeSpaceFast);
    for (const char* stored : {"", "Free_space_fast", " free_space_fast", "free_space_fast ", "older_goal"})
        EXPECT_EQ(onboardingGoal(stored), std::nullopt) << stored;
}

TEST(SorvelOnboardingModel, PainsParseLeniently_AndStoreCanonically) {
    struct Case {
        const char* stored;
        std::set<Pain> parsed;
    };
    const Case cases[] = {
        {"", {}},
        {"big_files,,nonsense,big_files,unsure_whats_safe", {Pain::unsureWhatsSafe, Pain::bigFiles}},
        {"duplicates, big_files", {Pain::duplicates}},
        {",caches_and_logs,", {Pain::cachesAndLogs}},
    };
    for (const auto& c : cases) EXPECT_EQ(Stored::parsePains(c.stored), c.parsed) << c.stored;

    EXPECT_EQ(Stored::toggledPains("big_files,,nonsense,big_files,unsure_whats_safe", Pain::duplicates),
              "unsure_whats_safe,duplicates,big_files");
    EXPECT_EQ(Stored::toggledPains("duplicates", Pain::duplicates), "");
    EXPECT_EQ(Stored::toggledPains(Stored::toggledPains("app_leftovers", Pain::bigFiles), Pain::bigFiles),
              "app_leftovers");
}

TEST(SorvelOnboardingModel, PlanPutsTheGoalFirstAndMergesOneFeature) {
    auto features = [](const std::vector<SorvelOnboardingPlanRow>& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(row.feature);
        return out;
    };
    EXPECT_TRUE(onboardingPlan(std::nullopt, {}).empty());

    auto merged = onboardingPlan(Goal::developerClutter, {Pain::developerTools, Pain::unsureWhatsSafe});
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged[0].need, "Clear developer clutter \u00B7 Developer tools eating space");
    EXPECT_EQ(merged[0].symbol, "hammer");
    EXPECT_EQ(merged[1].need, "Not sure what\u2019s safe to delete");

    EXPECT_EQ(onboardingPlan(std::nullopt, {Pain::developerTools})[0].need, "Developer tools eating space");
    EXPECT_EQ(features(onboardingPlan(Goal::bigAndDuplicateFiles, {Pain::bigFiles, Pain::duplicates})),
              (std::vector<std::string>{"Files and Duplicates", "Duplicates", "Files \u203A Large & old"}));

    std::set<Pain> every(SorvelOnboardingPains::allCases.begin(), SorvelOnboardingPains::allCases.end());
    auto all = onboardingPlan(std::nullopt, every);
    ASSERT_EQ(all.size(), 6u);
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], planRow(SorvelOnboardingPains::allCases[i]));
}

JunkCandidate categoryCandidate(JunkCategory category, std::int64_t bytes, bool ready, std::int64_t shared = 0) {
    JunkCandidate c;
    c.url = FileURL("/h/" + std::to_string(bytes) + std::string(rawValue(category)), true);
    c.category = category;
    c.bytes = bytes;
    c.canReview = true;
    c.recognizedJunk = true;
    c.scanPartial = !ready;  // reviewable and found, but not cleanable without a further look
    c.sharedBytes = shared;
    return c;
}

TEST(SorvelOnboardingFindings, SumsCategoriesAndExtras_LargestFirstAndStable) {
    EXPECT_EQ(SorvelOnboardingFindings::make(std::nullopt, {}), SorvelOnboardingFindings{});

    JunkScanResult result;
    result.candidates = {
        categoryCandidate(JunkCategory::browser, 300, true), categoryCandidate(JunkCategory::developer, 200, false),
        categoryCandidate(JunkCategory::user, 300, true, 500), categoryCandidate(JunkCategory::editor, 0, true),
        categoryCandidate(JunkCategory::developer, 100, true, 40)};
    auto findings = SorvelOnboardingFindings::make(result, {{"Mac-wide caches & leftovers", 300}, {"Empty", 0}});
    using Row = SorvelOnboardingFindings::Row;
    // Home's figures: the logs' bytes are all held by links elsewhere too, so Home's row for them frees and
    // shows nothing, and the guide has no row for them either.
    EXPECT_EQ(
        findings.rows,
        (std::vector<Row>{{"Developer storage", 300}, {"Browser caches", 300}, {"Mac-wide caches & leftovers", 300}}));
    EXPECT_EQ(findings.total, 600 + 300);
    // The shared part of a ready item beyond its size adds nothing; a partly measured one is not ready.
    EXPECT_EQ(findings.readyBytes, 300 + 0 + 60);

    // The total is the rows' sum, as Home shows them, not a measured total that holds locations Home found
    // nothing in.
    result.measuredBytes = 5000;
    EXPECT_EQ(SorvelOnboardingFindings::make(result, {}).total, 600);
}

}  // namespace
}  // namespace sorvel
